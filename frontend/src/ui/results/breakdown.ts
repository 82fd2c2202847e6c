// The breakdown tables' rows: result rows split into site, stake and game, grouped by stake (raw,
// grouped or in tiers) or by session, each node with the chart row and hands filter it stands for.
import type { Aggregate, ChartRow, HandsFilter, ResultNode, ResultRow } from './breakdownTypes';

export const BUY_INS = ['$0-2', '$2-5', '$5-10', '$10-25', '$25-50', '$50-100', '$100-250', '$250-500', '$500-1K', '$1K+', '$?'];

export const STACK_BUCKETS: ReadonlyArray<readonly [bucket: string, label: string]> = [
  ['0-8bb', '5BB'],
  ['8-13bb', '10BB'],
  ['13-18bb', '15BB'],
  ['18-27bb', '20BB'],
  ['27-36bb', '30BB'],
  ['36-45bb', '40BB'],
  ['45-60bb', '50BB'],
  ['60-80bb', '70BB'],
  ['80-120bb', '100BB'],
  ['120-150bb', '135BB'],
  ['150bb+', '150BB+'],
];

const STACK_TIERS: ReadonlyArray<{ key: string; label: string; buckets: string[] }> = [
  { key: 'vdeep', label: 'vDeep', buckets: ['150bb+', '120-150bb'] },
  { key: 'deep', label: 'Deep', buckets: ['80-120bb', '60-80bb'] },
  { key: 'mid', label: 'Mid', buckets: ['45-60bb', '36-45bb', '27-36bb'] },
  { key: 'short', label: 'Short', buckets: ['18-27bb', '13-18bb'] },
  { key: 'push', label: 'Push', buckets: ['8-13bb', '0-8bb'] },
];

const STAKE_TIERS: ReadonlyArray<{ key: string; label: string; highest: number }> = [
  { key: 'micro', label: 'Micro', highest: 10 },
  { key: 'small', label: 'Small', highest: 50 },
  { key: 'mid', label: 'Mid', highest: 200 },
  { key: 'high', label: 'High', highest: 1000 },
  { key: 'nosebleed', label: 'Nosebleed', highest: Infinity },
];

const GAME_NAMES: Record<string, string> = { 'No Ante': 'Classic', Ante: 'Ante', Straddle: 'Straddle', 'Ante Straddle': 'Straddle+Ante' };
export const gameName = (game: string) => GAME_NAMES[game] ?? game;

export type Mode = 'raw' | 'grouped' | 'abstract';

const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);
const number = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : undefined);
const text = (v: unknown) => (typeof v === 'string' ? v : undefined);

/** The rows of a results reply; members of the wrong type count as missing, a reply that is no list as no rows. */
export function readResultRows(reply: unknown): ResultRow[] {
  if (!Array.isArray(reply)) return [];
  return reply.filter(isObject).map((r) => ({
    stake: text(r.stake),
    site: text(r.site),
    game: text(r.game),
    game_type: text(r.game_type),
    stake_bucket: text(r.stake_bucket),
    hands: number(r.hands),
    vpip: number(r.vpip),
    pfr: number(r.pfr),
    won: number(r.won),
    won_ev: number(r.won_ev),
    won_bb: number(r.won_bb),
    won_ev_bb: number(r.won_ev_bb),
    currency: text(r.currency),
    session_start: number(r.session_start),
    session_end: number(r.session_end),
    live: r.live === true,
  }));
}

const STAKE_WORDS = [/^(NL|PL|FL)\d+k?$/i, /^\d+(\.\d+)?BB\+?$/i, /^\$[\d.?KM+-]*$/i];
const isStakeWord = (word: string) => STAKE_WORDS.some((p) => p.test(word));

/** Site, stake and game of a row, taken from game_type where the row's own members are empty. */
export function splitRow(row: ResultRow): { site: string; stake: string; game: string } {
  const site = (row.site ?? '').trim();
  const stake = (row.stake ?? '').trim();
  const game = row.game ?? '';
  if (site !== '' && stake !== '') return { site, stake, game };
  const words = (row.game_type ?? '').split(/\s+/).filter(Boolean);
  const at = words.findIndex(isStakeWord);
  if (at < 0) return { site: site || (row.game_type ?? ''), stake, game };
  return {
    site: site || words.slice(0, at).join(' '),
    stake: stake || words[at],
    game: game || words.slice(at + 1).join(' '),
  };
}

const bucketOfLabel = (label: string) => STACK_BUCKETS.find(([, l]) => l === label)?.[0];

/** A stake's place among stakes; null when it has none (it then sorts last). */
export function stakeValue(label: string): number | null {
  const buyIn = BUY_INS.indexOf(label);
  if (buyIn >= 0) return buyIn + 1;
  const stack = /^(\d+)BB\+?$/i.exec(label);
  if (stack) return Number(stack[1]);
  const limit = /^(NL|PL|FL)\s*(\d+(?:\.\d+)?)\s*(k?)$/i.exec(label.trim());
  if (limit) return Number(limit[2]) * (limit[3] ? 1000 : 1);
  return null;
}
// Kept per label: a sessions table asks for the same few stakes thousands of times.
const sortValues = new Map<string, number>();
const sortValue = (label: string) => {
  let value = sortValues.get(label);
  if (value === undefined) {
    value = stakeValue(label) ?? Infinity;
    if (sortValues.size < 10_000) sortValues.set(label, value);
  }
  return value;
};

export function aggregate(rows: ResultRow[]): Aggregate {
  let hands = 0;
  let vpip = 0;
  let pfr = 0;
  let won = 0;
  let wonBb = 0;
  let wonEv = 0;
  let wonEvBb = 0;
  // The one currency of the rows; null with none or several.
  let currency: string | null = null;
  let mixed = false;
  for (const r of rows) {
    const h = Math.max(0, r.hands ?? 0);
    hands += h;
    vpip += (r.vpip ?? 0) * h;
    pfr += (r.pfr ?? 0) * h;
    won += r.won ?? 0;
    wonBb += r.won_bb ?? 0;
    wonEv += r.won_ev ?? 0;
    wonEvBb += r.won_ev_bb ?? 0;
    if (r.currency) {
      if (currency === null) currency = r.currency;
      else if (currency !== r.currency) mixed = true;
    }
  }
  return {
    hands,
    vpip: hands > 0 ? vpip / hands : 0,
    pfr: hands > 0 ? pfr / hands : 0,
    won,
    won_bb: wonBb,
    won_ev: wonEv,
    won_ev_bb: wonEvBb,
    currency: mixed ? null : currency,
  };
}

/** The curve limits of a stake (and game): a stack class's bucket, or a stake's big blind. */
export function chartRowOf(stake: string, game: string): ChartRow | null {
  if (stake.startsWith('$')) return null;
  const id = `${stake}|${game}`;
  const label = game ? `${stake} ${game}` : stake;
  const gameTypes = game ? [game] : [];
  const stackLabel = /^\d+BB\+?$/i.test(stake);
  if (stackLabel) {
    const bucket = bucketOfLabel(stake);
    return bucket ? { id, label, bbLevels: [], stackBuckets: [bucket], gameTypes } : null;
  }
  const value = stakeValue(stake);
  return value !== null ? { id, label, bbLevels: [value / 100], stackBuckets: [], gameTypes } : null;
}

function handsFilterOf(id: string, label: string, hands: number, stake: string, game: string, chart: ChartRow | null): HandsFilter {
  const gameTypes = game ? [game] : [];
  if (stake.startsWith('$')) return { id, label, hands, bbLevels: [], stackBuckets: [], gameTypes, stakeBuckets: [stake] };
  if (chart) return { id, label, hands, bbLevels: chart.bbLevels, stackBuckets: chart.stackBuckets, gameTypes: chart.gameTypes };
  return { id, label, hands, bbLevels: [], stackBuckets: [], gameTypes };
}

function node(
  id: string,
  label: string,
  level: number,
  rows: ResultRow[],
  kind: ResultNode['kind'],
  value: number,
  chartRow: ChartRow | null,
  handsFilter: Omit<HandsFilter, 'hands'>,
  children: ResultNode[] = [],
): ResultNode {
  const agg = aggregate(rows);
  return { id, label, level, ...agg, kind, value, chartRow, handsFilter: { ...handsFilter, hands: agg.hands }, children };
}

const summary = (rows: ResultRow[]) =>
  node('overall', 'Summary', 0, rows, 'total', -1, null, { id: 'overall', label: 'All hands', bbLevels: [], stackBuckets: [], gameTypes: [] });

const stakeKey = (parts: { site: string; stake: string }) => parts.stake || parts.site || '—';

/** Stake nodes in their order (by value, then label), games inside when a stake has two or more. */
export function stakeNodes(rows: ResultRow[]): ResultNode[] {
  const stakes = new Map<string, Map<string, ResultRow[]>>();
  for (const row of rows) {
    const parts = splitRow(row);
    const key = stakeKey(parts);
    const games = stakes.get(key) ?? new Map<string, ResultRow[]>();
    stakes.set(key, games);
    games.set(parts.game, [...(games.get(parts.game) ?? []), row]);
  }
  const nodes: ResultNode[] = [];
  for (const [stake, games] of stakes) {
    const labels = new Map<string, string>();
    for (const game of games.keys()) labels.set(game, game ? `${stake} ${gameName(game)}`.trim() : stake);
    const taken = [...labels.values()];
    for (const [game, label] of labels) {
      if (taken.filter((l) => l === label).length > 1) labels.set(game, `${stake} ${game || '?'}`);
    }
    const value = sortValue(stake);
    const gameNodes = [...games].map(([game, gameRows]) => {
      const chart = chartRowOf(stake, game);
      const id = `stake::${stake}|${game}`;
      const label = labels.get(game)!;
      return node(id, label, 1, gameRows, 'game', value, chart, handsFilterOf(id, label, 0, stake, game, chart));
    });
    const chart = chartRowOf(stake, '');
    const id = `stake::${stake}`;
    const all = [...games.values()].flat();
    nodes.push(node(id, stake, 0, all, 'stake', value, chart, handsFilterOf(id, stake, 0, stake, '', chart), games.size >= 2 ? gameNodes : []));
  }
  return nodes.sort((a, b) => a.value - b.value || (a.label < b.label ? -1 : a.label > b.label ? 1 : 0));
}

const atLevel = (n: ResultNode, level: number): ResultNode => ({ ...n, level, children: n.children.map((c) => atLevel(c, level + 1)) });

function tierOf(label: string): { id: string; label: string } | null {
  if (label.startsWith('$')) return null;
  const bucket = bucketOfLabel(label);
  if (bucket) {
    const tier = STACK_TIERS.find((t) => t.buckets.includes(bucket))!;
    return { id: `tier::stack:${tier.key}`, label: tier.label };
  }
  const value = stakeValue(label);
  if (value === null) return null;
  const tier = STAKE_TIERS.find((t) => t.highest >= value)!;
  return { id: `tier::stake:${tier.key}`, label: tier.label };
}

const unique = <T>(lists: ReadonlyArray<ReadonlyArray<T> | undefined>) => [...new Set(lists.flatMap((l) => l ?? []))];

function tiers(stakes: ResultNode[], rowsOf: (n: ResultNode) => ResultRow[]): ResultNode[] {
  const groups = new Map<string, { label: string; members: ResultNode[] }>();
  const loose: ResultNode[] = [];
  for (const s of stakes) {
    const tier = tierOf(s.label);
    if (!tier) {
      loose.push(s);
      continue;
    }
    const group = groups.get(tier.id) ?? { label: tier.label, members: [] };
    groups.set(tier.id, group);
    group.members.push(s);
  }
  const tierNodes = [...groups].map(([id, { label, members }]) => {
    const charts = members.map((m) => m.chartRow).filter((c): c is ChartRow => c !== null);
    const chart: ChartRow | null =
      charts.length > 0
        ? { id, label, bbLevels: unique(charts.map((c) => c.bbLevels)), stackBuckets: unique(charts.map((c) => c.stackBuckets)), gameTypes: [] }
        : null;
    const filters = members.map((m) => m.handsFilter);
    const handsFilter = {
      id,
      label,
      bbLevels: unique(filters.map((f) => f.bbLevels)),
      stackBuckets: unique(filters.map((f) => f.stackBuckets)),
      gameTypes: [],
      stakeBuckets: unique(filters.map((f) => f.stakeBuckets)),
    };
    const value = Math.min(...members.map((m) => m.value));
    return node(
      id,
      label,
      0,
      members.flatMap(rowsOf),
      'stake',
      value,
      chart,
      handsFilter,
      members.map((m) => atLevel(m, 1)),
    );
  });
  tierNodes.sort((a, b) => a.value - b.value);
  return [...tierNodes, ...loose];
}

/** The stake or stack table in a mode, "Summary" first; empty without rows. */
export function stakeTable(rows: ResultRow[], mode: Mode): ResultNode[] {
  if (rows.length === 0) return [];
  const stakes = stakeNodes(rows);
  let top: ResultNode[];
  if (mode === 'raw') top = stakes.flatMap((s) => (s.children.length > 0 ? s.children.map((c) => atLevel(c, 0)) : [s]));
  else if (mode === 'grouped') top = stakes;
  else {
    const rowsByStake = new Map<string, ResultRow[]>();
    for (const row of rows) {
      const key = `stake::${stakeKey(splitRow(row))}`;
      rowsByStake.set(key, [...(rowsByStake.get(key) ?? []), row]);
    }
    top = tiers(stakes, (n) => rowsByStake.get(n.id) ?? []);
  }
  return [summary(rows), ...top];
}

/** Seconds that a date can hold (0 and beyond the calendar's range have none). */
const datable = (s: number | undefined): s is number => s !== undefined && s > 0 && s * 1000 <= 8.64e15;

export function durationText(seconds: number): string {
  const minutes = Math.max(1, Math.round(seconds / 60));
  if (minutes >= 60) return `${Math.floor(minutes / 60)}h${String(minutes % 60).padStart(2, '0')}`;
  return `${minutes}m`;
}

// Made once: building a formatter costs far more than using it, and a sessions table has thousands of labels.
let labelFormats: { day: Intl.DateTimeFormat; time: Intl.DateTimeFormat } | null = null;

export function sessionLabel(start: number, end: number, live: boolean, stake: string | null): string {
  labelFormats ??= {
    day: new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'short' }),
    time: new Intl.DateTimeFormat('en-GB', { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }),
  };
  const at = new Date(start * 1000);
  const day = labelFormats.day.format(at);
  const time = labelFormats.time.format(at);
  return `${live ? 'Live · ' : ''}${day} · ${time} · ${durationText(end - start)}${stake !== null ? ` · ${stake}` : ''}`;
}

// Kept per list of rows: going back to the sessions tab does not build thousands of nodes again.
const sessionTables = new WeakMap<ResultRow[], { nodes: ResultNode[]; levels: number }>();
const sessionTableOf = (rows: ResultRow[]) => {
  let table = sessionTables.get(rows);
  if (!table) sessionTables.set(rows, (table = buildSessionTable(rows)));
  return table;
};

/** The sessions table: newest first, "Summary" first; a session of several stakes has one child per stake. */
export const sessionTable = (rows: ResultRow[]): ResultNode[] => sessionTableOf(rows).nodes;

/** The deepest level of the sessions table (1 when a session has several stakes, else 0), known without making the stakes' rows. */
export const sessionLevels = (rows: ResultRow[]): number => sessionTableOf(rows).levels;

const NO_CHILDREN: ResultNode[] = [];

/** What a session's row says and limits: worked out when first read. */
interface SessionParts {
  label: string;
  chartRow: ChartRow | null;
  handsFilter: HandsFilter;
}

/**
 * A row of the sessions table: a session, or one stake of a session of several (its `parent`).
 * Its figures are worked out at once (a sort reads every row's); its label, limits and stakes
 * inside when first read: a list of thousands draws a screenful.
 */
class SessionNode implements ResultNode {
  readonly id: string;
  readonly level: number;
  readonly kind: ResultNode['kind'];
  readonly value: number;
  readonly hands: number;
  readonly vpip: number;
  readonly pfr: number;
  readonly won: number;
  readonly won_bb: number;
  readonly won_ev: number;
  readonly won_ev_bb: number;
  readonly currency: string | null;
  #parts: SessionParts | null = null;
  #children: ResultNode[] | null = null;
  #stakes: Map<string, ResultRow[]> | null = null;
  #range: Array<[number, number]> | null = null;

  /** A session's row (`start`, its rows, whether they hold several stakes), or with `parent` and `stake` the row of one of its stakes. */
  constructor(
    private readonly start: number,
    private readonly rows: ResultRow[],
    private readonly severalStakes: boolean,
    private readonly parent?: SessionNode,
    private readonly stake?: string,
  ) {
    this.id = parent && stake !== undefined ? `${parent.id}|${stake}` : `session::${start}`;
    this.level = parent ? 1 : 0;
    this.kind = parent ? 'game' : 'stake';
    this.value = stake !== undefined ? sortValue(stake) : start;
    const figures = aggregate(rows);
    this.hands = figures.hands;
    this.vpip = figures.vpip;
    this.pfr = figures.pfr;
    this.won = figures.won;
    this.won_bb = figures.won_bb;
    this.won_ev = figures.won_ev;
    this.won_ev_bb = figures.won_ev_bb;
    this.currency = figures.currency;
  }

  /** The session's rows by stake, in the rows' order. */
  private get stakes(): Map<string, ResultRow[]> {
    if (!this.#stakes) {
      const stakes = new Map<string, ResultRow[]>();
      for (const r of this.rows) {
        const key = stakeKey(splitRow(r));
        const held = stakes.get(key);
        if (held) held.push(r);
        else stakes.set(key, [r]);
      }
      this.#stakes = stakes;
    }
    return this.#stakes;
  }

  /** The session's time range, [start, the last end]; an end that no date can hold counts as missing. */
  private get range(): Array<[number, number]> {
    if (!this.#range) {
      const { start } = this;
      const end = this.rows.reduce((last, r) => Math.max(last, datable(r.session_end) ? r.session_end : start), start);
      this.#range = [[start, end]];
    }
    return this.#range;
  }

  private get parts(): SessionParts {
    return (this.#parts ??= this.describe());
  }

  private describe(): SessionParts {
    const { id, hands, parent, stake } = this;
    if (!parent || stake === undefined) {
      const live = this.rows.some((r) => r.live);
      const range = this.range;
      const label = sessionLabel(this.start, range[0][1], live, this.severalStakes ? null : stakeKey(splitRow(this.rows[0])));
      return {
        label,
        chartRow: { id, label, bbLevels: [], stackBuckets: [], gameTypes: [], timeRanges: range },
        handsFilter: { id, label, hands, bbLevels: [], stackBuckets: [], gameTypes: [], timeRanges: range },
      };
    }
    const { label } = parent;
    const range = parent.range;
    const own = chartRowOf(stake, '');
    return {
      label: stake,
      chartRow: own ? { ...own, id, label: `${label} ${stake}`, timeRanges: range } : null,
      handsFilter: {
        id,
        label: `${label} · ${stake}`,
        hands,
        bbLevels: own?.bbLevels ?? [],
        stackBuckets: own?.stackBuckets ?? [],
        gameTypes: [],
        timeRanges: range,
      },
    };
  }

  get label() {
    return this.parts.label;
  }
  get chartRow() {
    return this.parts.chartRow;
  }
  get handsFilter() {
    return this.parts.handsFilter;
  }
  get children(): ResultNode[] {
    if (!this.#children) {
      this.#children = !this.severalStakes
        ? NO_CHILDREN
        : [...this.stakes]
            .sort(([a], [b]) => sortValue(a) - sortValue(b))
            .map(([stake, stakeRows]) => new SessionNode(this.start, stakeRows, false, this, stake));
    }
    return this.#children;
  }
}

function buildSessionTable(rows: ResultRow[]): { nodes: ResultNode[]; levels: number } {
  // Each session's rows, and whether they hold several stakes: found by comparing each later row's
  // stake with the first row's, so a session of one row is never split.
  const sessions = new Map<number, { rows: ResultRow[]; several: boolean }>();
  const dated: ResultRow[] = [];
  let levels = 0;
  for (const row of rows) {
    if (!datable(row.session_start)) continue;
    dated.push(row);
    const held = sessions.get(row.session_start);
    if (!held) sessions.set(row.session_start, { rows: [row], several: false });
    else {
      if (!held.several && stakeKey(splitRow(row)) !== stakeKey(splitRow(held.rows[0]))) {
        held.several = true;
        levels = 1;
      }
      held.rows.push(row);
    }
  }
  if (sessions.size === 0) return { nodes: [], levels: 0 };
  // Newest first: the starts sorted as numbers, read from the end.
  const starts = Float64Array.from(sessions.keys()).sort();
  const nodes = new Array<ResultNode>(starts.length + 1);
  nodes[0] = summary(dated);
  for (let i = 0; i < starts.length; i += 1) {
    const start = starts[starts.length - 1 - i];
    const { rows: sessionRows, several } = sessions.get(start)!;
    nodes[i + 1] = new SessionNode(start, sessionRows, several);
  }
  return { nodes, levels };
}
