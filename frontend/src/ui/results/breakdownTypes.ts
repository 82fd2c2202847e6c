// The records the breakdown tables and the dashboard share.

/** One row of the results route; any member may be missing. */
export interface ResultRow {
  stake?: string;
  site?: string;
  game?: string;
  game_type?: string;
  stake_bucket?: string;
  hands?: number;
  vpip?: number;
  pfr?: number;
  won?: number;
  won_ev?: number;
  won_bb?: number;
  won_ev_bb?: number;
  currency?: string;
  session_start?: number;
  session_end?: number;
  live?: boolean;
}

/** What limits the curve to a row. */
export interface ChartRow {
  id: string;
  label: string;
  bbLevels: number[];
  stackBuckets: string[];
  gameTypes: string[];
  timeRanges?: Array<[number, number]>;
}

/** What the hands drawer lists for a row. */
export interface HandsFilter {
  id: string;
  label: string;
  hands: number;
  bbLevels: number[];
  stackBuckets: string[];
  gameTypes: string[];
  stakeBuckets?: string[];
  timeRanges?: Array<[number, number]>;
}

export interface Aggregate {
  hands: number;
  vpip: number;
  pfr: number;
  won: number;
  won_bb: number;
  won_ev: number;
  won_ev_bb: number;
  currency: string | null;
}

export interface ResultNode extends Aggregate {
  id: string;
  label: string;
  level: number;
  kind: 'stake' | 'game' | 'total';
  value: number;
  chartRow: ChartRow | null;
  handsFilter: HandsFilter;
  children: ResultNode[];
}
