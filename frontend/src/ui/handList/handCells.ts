// What each cell of the hand table shows, from a row of the hands reply.
import { groupedNumber } from '../../lib/numberText';
import type { HandRow, TokenJson } from './handQuery';
import { dateCell } from './handTime';

export const COLUMN_IDS = ['matchup', 'strength', 'pf', 'flop', 'turn', 'river', 'result', 'date'] as const;
export type ColumnId = (typeof COLUMN_IDS)[number];
export const COLUMN_HEADERS: Record<ColumnId, string> = {
  matchup: 'Matchup',
  strength: 'Strength',
  pf: 'Preflop',
  flop: 'Flop',
  turn: 'Turn',
  river: 'River',
  result: 'Win/Loss',
  date: 'Date',
};
export const RIGHT_ALIGNED = new Set<ColumnId>(['result', 'date']);

/** Seat and token colours by seat index (0 is the player); none is grey. */
export const SEAT_COLOURS = ['#161616', '#2563eb', '#b17207', '#1e9283', '#ef3094'];
export const seatColour = (index: number | null) => (index === null ? '#7b7b85' : (SEAT_COLOURS[index] ?? '#6f83a0'));

export interface CellToken {
  text: string;
  player: number | null;
}

/** A token's amount: whole from 10 on, else one decimal ("2.5", "3", "0.5"). */
export function tokenAmount(amount: number): string {
  if (Math.abs(amount) >= 10) return String(Math.round(amount));
  return String(Math.round(amount * 10) / 10);
}

export function cellToken(token: TokenJson): CellToken {
  const text = token.amt !== undefined && token.amt > 0 ? `${token.t}${tokenAmount(token.amt)}` : token.t;
  const player = token.p !== undefined ? token.p : token.subject ? 0 : token.t === 'F' ? null : 1;
  return { text, player };
}

/** The tokens a street cell shows: folds of uninvolved players left out, "F.." standing in when only those were there. */
export function streetTokens(tokens: TokenJson[]): CellToken[] {
  const all = tokens.map(cellToken);
  const shown = all.filter((token) => !(token.text === 'F' && token.player === null));
  if (shown.length === 0 && all.length > 0) return [{ text: 'F..', player: null }];
  return shown;
}

export interface ResultCell {
  text: string;
  tone: 'none' | 'zero' | 'gain' | 'loss';
}

/** One decimal, halves rounded up, trailing ".0" dropped, grouped as every amount is. */
function oneDecimal(value: number): string {
  const rounded = Math.round(value * 10) / 10;
  return Object.is(rounded, -0) ? '0' : groupedNumber(rounded, 1);
}

export function resultCell(netWon: number | undefined): ResultCell {
  if (netWon === undefined || !Number.isFinite(netWon)) return { text: '—', tone: 'none' };
  if (Math.abs(netWon) < 0.005) return { text: '0 bb', tone: 'zero' };
  return netWon > 0 ? { text: `+${oneDecimal(netWon)} bb`, tone: 'gain' } : { text: `${oneDecimal(netWon)} bb`, tone: 'loss' };
}

const DRAW_TAGS: Array<[string, string]> = [
  ['WRAP', 'Wrap'],
  ['NFD', 'NFD'],
  ['FD', 'FD'],
  ['OESD', 'OESD'],
  ['GS', 'GS'],
  ['2overs', '2 overs'],
  ['1overs', '1 over'],
  ['BDFD', 'bdfd'],
  ['BDSD', 'bdsd'],
  ['NFDblk', 'NFD blk'],
  ['FDblk', 'FD blk'],
  ['SDblk', 'SD blk'],
];
const BOARD_TAGS = ['BoardStraightFlush', 'BoardQuads', 'BoardFullHouse', 'BoardFlush', 'BoardStraight', 'BoardTrips', 'BoardTwoPair', 'BoardPair'];

export interface StrengthCell {
  made: string;
  draws: string;
  board: string;
  title: string;
}

export function strengthCell(strength: string | undefined): StrengthCell {
  const parts = (strength ?? '').split('+');
  const made = parts[0]?.trim() ? parts[0].trim() : '—';
  const tags = new Set(parts.slice(1));
  const draws = DRAW_TAGS.filter(([tag]) => tags.has(tag))
    .map(([, label]) => label)
    .join('+');
  const boardTag = BOARD_TAGS.find((tag) => (strength ?? '').includes(`+${tag}`));
  return { made, draws, board: boardTag ? boardTag.slice('Board'.length) : '', title: draws ? `${made} · ${draws}` : made };
}

export interface RowModel {
  row: HandRow;
  seats: Array<{ pos: string | null; alias: string | null }>;
  tokens: Record<'pf' | 'flop' | 'turn' | 'river', CellToken[]>;
  strength: StrengthCell;
  result: ResultCell;
  date: string;
}

export function rowModel(row: HandRow, now: Date, locale?: string): RowModel {
  return {
    row,
    seats: row.seats.map((seat) => ({ pos: seat.pos ?? null, alias: seat.alias ?? null })),
    tokens: {
      pf: streetTokens(row.action_tokens.pf),
      flop: streetTokens(row.action_tokens.flop),
      turn: streetTokens(row.action_tokens.turn),
      river: streetTokens(row.action_tokens.river),
    },
    strength: strengthCell(row.strength),
    result: resultCell(row.net_won),
    date: dateCell(row.timestamp, now, locale),
  };
}

/** The columns shown: those chosen, in table order, all when none of the chosen is a column. */
export function shownColumns(chosen: string[]): ColumnId[] {
  const shown = COLUMN_IDS.filter((id) => chosen.includes(id));
  return shown.length > 0 ? shown : [...COLUMN_IDS];
}

/** A click in the column chooser: never leaves the table without a column. */
export function toggleColumn(chosen: string[], id: ColumnId): string[] | null {
  const shown = shownColumns(chosen);
  if (shown.includes(id)) return shown.length === 1 ? null : shown.filter((c) => c !== id);
  return COLUMN_IDS.filter((c) => c === id || shown.includes(c));
}
