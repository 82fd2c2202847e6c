// The addresses of the dashboard's requests: the curve, the results by grouping, and a row's hands.
import type { ChartRow, HandsFilter } from './breakdownTypes';

/** What the dashboard asks the service about. */
export interface ScopeQuery {
  /** Comma list such as "CASH_NLHE"; sent as it is. */
  variant: string;
  tableSizes: string;
  /** Sites joined by ","; empty for every site. */
  sites: string;
  /** "start-end" in UNIX seconds, or empty for all time. */
  timeRange: string;
  /** Limits the curve and the results to the hands played against this player. */
  opponent?: DashboardOpponent | null;
}

export interface DashboardOpponent {
  name: string;
  site: string;
  /** How the player knows the opponent; the name stands in when it is absent or empty. */
  label?: string;
}

export type Grouping = 'stake' | 'stack' | 'session';

const enc = encodeURIComponent;
const TOURNAMENT_WORDS = new Set(['MTT', 'SNG', 'SPIN', 'SPINS']);

export const isTournament = (variant: string) => TOURNAMENT_WORDS.has(variant.split('_')[0] ?? '');

export const opponentQuery = (s: ScopeQuery) => (s.opponent ? `&opponent=${enc(s.opponent.name)}&opponent_site=${enc(s.opponent.site)}` : '');

/** The scope's query; with an opponent, the curve and the results count only the hands against them. */
export const baseQuery = (s: ScopeQuery) =>
  `?variant=${s.variant}&min_players=2&min_stack=0&site=${enc(s.sites)}&table_size=${enc(s.tableSizes)}${opponentQuery(s)}`;

export const timeQuery = (s: ScopeQuery) => (s.timeRange !== '' ? `&time_ranges=${enc(s.timeRange)}` : '');

export const rangesText = (ranges: ReadonlyArray<readonly [number, number]>) => ranges.map(([a, b]) => `${a}-${b}`).join(',');

export function rowQuery(row: ChartRow): string {
  let q = `&bb_levels=${row.bbLevels.join(',')}&stack_buckets=${enc(row.stackBuckets.join(','))}&game_types=${enc(row.gameTypes.join(','))}`;
  if (row.timeRanges && row.timeRanges.length > 0) q += `&time_ranges=${rangesText(row.timeRanges)}`;
  return q;
}

export function curvePath(s: ScopeQuery, picked: ChartRow | null): string {
  const ownRanges = !!picked?.timeRanges && picked.timeRanges.length > 0;
  return `/api/hand-stats/chart${baseQuery(s)}${picked ? rowQuery(picked) : ''}${ownRanges ? '' : timeQuery(s)}`;
}

export const resultsPath = (s: ScopeQuery, grouping: Grouping) => `/api/hand-stats/results${baseQuery(s)}${timeQuery(s)}&group_by=${grouping}`;

/** The groupings a load asks for: no sessions for tournaments. */
export const groupingsOf = (variant: string): Grouping[] => (isTournament(variant) ? ['stake', 'stack'] : ['stake', 'stack', 'session']);

// A row's hands are asked for without the opponent: the drawer lists the row's hands as the
// Database page does.
export function handsPath(s: ScopeQuery, filter: HandsFilter, sort: string, offset: number): string {
  const items: Array<[string, string]> = [
    ['variant', s.variant],
    ['site', s.sites],
    ['table_size', s.tableSizes],
    ['sort', sort],
    ['offset', String(offset)],
  ];
  const lists: Array<[string, ReadonlyArray<string | number> | undefined]> = [
    ['bb_levels', filter.bbLevels],
    ['stack_buckets', filter.stackBuckets],
    ['game_types', filter.gameTypes],
    ['stake_buckets', filter.stakeBuckets],
  ];
  for (const [key, list] of lists) if (list && list.length > 0) items.push([key, list.join(',')]);
  const ranges = filter.timeRanges && filter.timeRanges.length > 0 ? rangesText(filter.timeRanges) : s.timeRange;
  if (ranges !== '') items.push(['time_ranges', ranges]);
  return `/api/hand-stats/hands?${items.map(([k, v]) => `${k}=${enc(v)}`).join('&')}`;
}
