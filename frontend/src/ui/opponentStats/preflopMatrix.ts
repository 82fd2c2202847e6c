// The opponent's preflop matrix as data: its request, the grid's positions, each region's rows and
// the numbers of a cell, and where the choosers and the focus start for a statistic's spot.
import { errorText, UNAVAILABLE } from '../../lib/errorText';
import { finite, isRecord } from '../../lib/hud/model';
import type { PreflopAction, PreflopScenario, PreflopSpot } from '../../lib/hud/lineStats';

export type Region = 'diagonal' | 'lower' | 'upper';
export type GridSize = 'HU' | '3MAX' | '6MAX' | '8MAX' | '9MAX';

export interface MatrixRow {
  fold_cnt: number;
  call_cnt: number;
  raise_cnt: number;
  total_cnt: number;
}
export type Families = Record<string, Record<string, unknown>[]>;
export type RegionData = Record<string, MatrixRow>;

export const SCENARIO_CHOICES: Record<'lower' | 'upper', { label: string; scenario: PreflopScenario }[]> = {
  lower: [
    { label: 'RFI', scenario: 'VS_OPEN' },
    { label: '4Bet', scenario: 'VS_4BET' },
  ],
  upper: [
    { label: '3Bet', scenario: 'VS_3BET' },
    { label: 'ISO', scenario: 'VS_ISO' },
    { label: '5Bet', scenario: 'VS_5BET' },
  ],
};

export const ACTION_COLOURS: Record<PreflopAction, string> = { fold: '#367c95', call: '#419245', raise: '#e11d27' };

const GRID_POSITIONS: Record<GridSize, readonly string[]> = {
  HU: ['BTN', 'BB'],
  '3MAX': ['BTN', 'SB', 'BB'],
  '6MAX': ['LJ', 'HJ', 'CO', 'BTN', 'SB', 'BB'],
  '8MAX': ['UTG', 'LJ', 'HJ', 'CO', 'BTN', 'SB', 'BB'],
  '9MAX': ['UTG', 'LJ', 'HJ', 'CO', 'BTN', 'SB', 'BB'],
};
const SIZES = new Set(Object.keys(GRID_POSITIONS));

export interface MatrixOpponent {
  name: string;
  site: string;
}

export function matrix_path(opponent: MatrixOpponent, variant: string, size: string): string {
  const query = new URLSearchParams([
    ['opponent', opponent.name],
    ['opponent_site', opponent.site],
    ['variant', variant],
    ['table_size', size],
    ['pool', '0'],
  ]);
  return `/api/stats/user-hands/opponents/preflop-matrix?${query.toString()}`;
}

/** The reply's families, each a list of rows; anything else counts as none. */
export function read_families(reply: unknown): Families | null {
  if (!isRecord(reply) || !isRecord(reply.families)) return null;
  const families: Families = {};
  for (const [name, rows] of Object.entries(reply.families)) {
    if (Array.isArray(rows)) families[name] = rows.filter(isRecord);
  }
  return families;
}

const NINE_SEAT_NAME = /^(UTG|MP)\d*$/;

/** The last recognised size of the text (6MAX when none); a 9- or 8-max grid without early seats is 6MAX. */
export function grid_size(size: string, families: Families | null): GridSize {
  const recognised = size
    .split(',')
    .map((piece) => piece.trim().toUpperCase())
    .filter((piece) => SIZES.has(piece)) as GridSize[];
  const last = recognised.at(-1) ?? '6MAX';
  if (last !== '9MAX' && last !== '8MAX') return last;
  const early = Object.values(families ?? {}).some((rows) =>
    rows.some((row) => typeof row.matchup === 'string' && row.matchup.split('_').some((part) => NINE_SEAT_NAME.test(part))),
  );
  return early ? last : '6MAX';
}

export const grid_positions = (size: GridSize) => GRID_POSITIONS[size];

const count = (value: unknown) => finite(value) ?? 0;

/** The rows of one family by matchup; on a 9- or 8-max grid UTG1 to UTG3 count as UTG. */
export function region_data(rows: Record<string, unknown>[] | undefined, size: GridSize): RegionData {
  const merge = size === '9MAX' || size === '8MAX';
  // Keyed by the service's matchup text: an object without a prototype, so that a matchup named
  // "__proto__" or "constructor" is a cell like any other, never the page's shared prototype.
  const data = Object.create(null) as RegionData;
  for (const row of rows ?? []) {
    if (typeof row.matchup !== 'string') continue;
    const key = merge
      ? row.matchup
          .split('_')
          .map((part) => (/^UTG[123]$/.test(part) ? 'UTG' : part))
          .join('_')
      : row.matchup;
    const into = (data[key] ??= { fold_cnt: 0, call_cnt: 0, raise_cnt: 0, total_cnt: 0 });
    into.fold_cnt += count(row.fold_cnt);
    into.call_cnt += count(row.call_cnt);
    into.raise_cnt += count(row.raise_cnt);
    into.total_cnt += count(row.total_cnt);
  }
  return data;
}

export interface CellNumbers {
  fold: number;
  call: number;
  raise: number;
}

export function cell_numbers(row: MatrixRow | undefined): CellNumbers | null {
  if (!row || !(row.total_cnt > 0)) return null;
  const share = (n: number) => Math.round((n / row.total_cnt) * 100);
  return { fold: share(row.fold_cnt), call: share(row.call_cnt), raise: share(row.raise_cnt) };
}

export function region_of(row: string, column: string, positions: readonly string[]): Region {
  const r = positions.indexOf(row);
  const c = positions.indexOf(column);
  return r === c ? 'diagonal' : r > c ? 'lower' : 'upper';
}

export interface MatrixStart {
  left: PreflopScenario;
  right: PreflopScenario;
  focus: { region: Region; action?: PreflopAction } | null;
}

export function matrix_start(spot: PreflopSpot | null | undefined): MatrixStart {
  if (!spot) return { left: 'VS_OPEN', right: 'VS_3BET', focus: null };
  const region: Region = spot.scenario === 'UNOPENED' ? 'diagonal' : spot.scenario === 'VS_OPEN' || spot.scenario === 'VS_4BET' ? 'lower' : 'upper';
  return {
    left: region === 'lower' ? spot.scenario : 'VS_OPEN',
    right: region === 'upper' ? spot.scenario : 'VS_3BET',
    focus: { region, ...(spot.action ? { action: spot.action } : {}) },
  };
}

/** The error text of a failed reply: its `error`, else its `detail`, else the status. */
export function failure_text(status: number, body: unknown): string {
  if (isRecord(body)) {
    if (typeof body.error === 'string' && body.error !== '') return body.error;
    if (typeof body.detail === 'string' && body.detail !== '') return body.detail;
  }
  return `HTTP ${status}`;
}

/** A matrix reply: its families, or what went wrong for the console and the text the player reads. */
export type MatrixRead = { families: Families } | { detail: string; shown: string };

/**
 * Reads a matrix reply (its body undefined when unreadable). A server's failure and a success
 * without families both mean the data did not come, whatever the reply says about its inside; a
 * refusal shows the service's text unless it reads like the inside of a server.
 */
export function read_matrix_reply(status: number, body: unknown): MatrixRead {
  if (status >= 200 && status < 300) {
    const families = read_families(body);
    if (families) return { families };
    return { detail: body === undefined ? 'the matrix reply is not JSON' : 'the matrix reply has no families', shown: UNAVAILABLE };
  }
  const detail = failure_text(status, body);
  return { detail, shown: status >= 500 ? UNAVAILABLE : errorText(detail) };
}
