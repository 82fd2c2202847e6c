// The hands list's requests: the query for a scope and sort, the next page's position, and the
// reading of a page of the reply.
import { readCards } from '../../lib/replay/types';

export type SortKey = 'recent' | 'oldest' | 'loss' | 'win';
export type SortColumn = 'date' | 'result';
export type SortDirection = 'asc' | 'desc';
export interface TableSort {
  column: SortColumn;
  direction: SortDirection;
}

export function sortOfKey(key: string): TableSort {
  if (key === 'oldest') return { column: 'date', direction: 'asc' };
  if (key === 'loss') return { column: 'result', direction: 'asc' };
  if (key === 'win') return { column: 'result', direction: 'desc' };
  return { column: 'date', direction: 'desc' };
}

export function keyOfSort(sort: TableSort): SortKey {
  if (sort.column === 'result') return sort.direction === 'asc' ? 'loss' : 'win';
  return sort.direction === 'asc' ? 'oldest' : 'recent';
}

/** A click on a sortable header: the same column flips, another starts descending. */
export function nextSort(current: TableSort, column: SortColumn): TableSort {
  if (current.column === column) return { column, direction: current.direction === 'asc' ? 'desc' : 'asc' };
  return { column, direction: 'desc' };
}

export interface ListScope {
  variant: string;
  tableSizes: string;
  rooms: string[];
  marked: boolean;
  /** "from-to" in UNIX seconds, or empty for all time. */
  timeRanges: string;
}

const enc = encodeURIComponent;

/** The part of the query that decides which hands are listed; the sort only orders them. */
export function baseQuery(scope: ListScope): string {
  let query = `variant=${enc(scope.variant)}&table_size=${enc(scope.tableSizes)}&site=${enc(scope.rooms.join(','))}`;
  if (scope.marked) query += '&marked=1';
  if (scope.timeRanges !== '') query += `&time_ranges=${scope.timeRanges}`;
  return query;
}

export function listQuery(base: string, sort: SortKey): string {
  return sort === 'recent' ? base : `${base}&sort=${enc(sort)}`;
}

export type PagePosition = { cursor: { ts: string; id: string } } | { offset: number } | null;

/** The address of a page: the first without a position, the next by cursor or by offset. */
export function pagePath(query: string, position: PagePosition): string {
  let path = `/api/hand-stats/hands?${query}`;
  if (position && 'cursor' in position) path += `&before_ts=${enc(position.cursor.ts)}&before_id=${enc(position.cursor.id)}`;
  else if (position) path += `&offset=${position.offset}`;
  return path;
}

export interface TokenJson {
  t: string;
  amt?: number;
  p?: number;
  subject?: boolean;
}

export interface HandRow {
  hand_id: string;
  hole_cards: string[];
  board: string[];
  action_tokens: Record<'pf' | 'flop' | 'turn' | 'river', TokenJson[]>;
  seats: Array<{ pos?: string; alias?: string }>;
  strength?: string;
  net_won?: number;
  timestamp?: string;
  raw_text?: string;
}

const STREET_KEYS = ['pf', 'flop', 'turn', 'river'] as const;
const object = (value: unknown): Record<string, unknown> | null =>
  typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;

function readTokens(value: unknown): TokenJson[] {
  if (!Array.isArray(value)) return [];
  const tokens: TokenJson[] = [];
  for (const raw of value) {
    const token = object(raw);
    if (!token || typeof token.t !== 'string') continue;
    const out: TokenJson = { t: token.t };
    if (typeof token.amt === 'number' && Number.isFinite(token.amt)) out.amt = token.amt;
    if (Number.isSafeInteger(token.p)) out.p = token.p as number;
    if (token.subject === true) out.subject = true;
    tokens.push(out);
  }
  return tokens;
}

/** One row of a reply, or null without a hand id. Wrong-typed members read as absent. */
export function readHandRow(raw: unknown): HandRow | null {
  const row = object(raw);
  if (!row || typeof row.hand_id !== 'string' || row.hand_id === '') return null;
  const tokens = object(row.action_tokens) ?? {};
  const out: HandRow = {
    hand_id: row.hand_id,
    hole_cards: readCards(row.hole_cards),
    board: Array.isArray(row.board) ? readCards(row.board) : [],
    action_tokens: { pf: readTokens(tokens.pf), flop: readTokens(tokens.flop), turn: readTokens(tokens.turn), river: readTokens(tokens.river) },
    seats: (Array.isArray(row.seats) ? row.seats : []).map((raw) => {
      const seat = object(raw) ?? {};
      const kept: { pos?: string; alias?: string } = {};
      if (typeof seat.pos === 'string' && seat.pos !== '') kept.pos = seat.pos;
      if (typeof seat.alias === 'string' && seat.alias !== '') kept.alias = seat.alias;
      return kept;
    }),
  };
  if (typeof row.strength === 'string') out.strength = row.strength;
  if (typeof row.net_won === 'number' && Number.isFinite(row.net_won)) out.net_won = row.net_won;
  if (typeof row.timestamp === 'string') out.timestamp = row.timestamp;
  if (typeof row.raw_text === 'string') out.raw_text = row.raw_text;
  return out;
}

export interface HandsPage {
  rows: HandRow[];
  next: PagePosition;
}

/** A page of the reply: its rows and where the next page starts (a cursor, else an offset, else nowhere). */
export function readHandsPage(reply: unknown): HandsPage {
  const body = object(reply) ?? {};
  const rows = (Array.isArray(body.hands) ? body.hands : []).map(readHandRow).filter((row): row is HandRow => row !== null);
  const next = object(body.next);
  let position: PagePosition = null;
  if (next && (typeof next.ts === 'string' || typeof next.ts === 'number') && (typeof next.id === 'string' || typeof next.id === 'number')) {
    position = { cursor: { ts: String(next.ts), id: String(next.id) } };
  } else if (body.has_more === true && Number.isSafeInteger(body.next_offset) && (body.next_offset as number) >= 0) {
    position = { offset: body.next_offset as number };
  }
  return { rows, next: position };
}

/** Rows of a next page that are not shown yet (by hand id), in their order. */
export function appendRows(shown: HandRow[], page: HandRow[]): HandRow[] {
  const seen = new Set(shown.map((row) => row.hand_id));
  const added: HandRow[] = [];
  for (const row of page) {
    if (seen.has(row.hand_id)) continue;
    seen.add(row.hand_id);
    added.push(row);
  }
  return added.length === 0 ? shown : [...shown, ...added];
}

/** Rows of a first page, each hand once. */
export const uniqueRows = (page: HandRow[]) => appendRows([], page);

export { STREET_KEYS };
