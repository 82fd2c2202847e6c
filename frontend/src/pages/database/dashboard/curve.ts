// The results curve's data: points read from the chart route, the four series in money or big
// blinds, the rates per 100 hands, the value range, and a min/max downsample per pixel column.
export type SeriesKey = 'won' | 'won_ev' | 'won_without_showdown' | 'won_at_showdown';

export const SERIES: ReadonlyArray<{ key: SeriesKey; name: string; short: string; colour: string }> = [
  { key: 'won', name: 'Won', short: 'Won', colour: '#16a34a' },
  { key: 'won_ev', name: 'All-in EV', short: 'All-in EV', colour: '#f59e0b' },
  { key: 'won_without_showdown', name: 'Won w/o Showdown', short: 'Won w/o SD', colour: '#e5484d' },
  { key: 'won_at_showdown', name: 'Won at Showdown', short: 'Won at SD', colour: '#2f7de1' },
];

/** The points as columns: hand numbers, and each series in money and in big blinds (NaN where missing). */
export interface Curve {
  hands: Float64Array;
  money: Record<SeriesKey, Float64Array>;
  bb: Record<SeriesKey, Float64Array>;
  /** Whether any point has a number in won_bb. */
  hasBb: boolean;
  currency: string | null;
}

const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : Number.NaN);
const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

const columns = (n: number) => ({
  won: new Float64Array(n),
  won_ev: new Float64Array(n),
  won_without_showdown: new Float64Array(n),
  won_at_showdown: new Float64Array(n),
});

/**
 * Reads the chart route's points. A point without a hand number is left out; a missing amount is
 * NaN (a gap in its line). The money is the first point's currency, read in cash mode only.
 * One pass straight into the columns: a long reply is read without copying its list.
 */
export function readCurve(reply: unknown, tournament: boolean): Curve {
  const list: unknown[] = Array.isArray(reply) ? reply : [];
  const size = list.length;
  const hands = new Float64Array(size);
  const money = columns(size);
  const bb = columns(size);
  let hasBb = false;
  let first: Record<string, unknown> | undefined;
  let n = 0;
  for (let k = 0; k < size; k += 1) {
    const p = list[k];
    if (!isObject(p)) continue;
    first ??= p;
    const hand = num(p.hand_num);
    if (Number.isNaN(hand)) continue;
    hands[n] = hand;
    const won = num(p.won);
    const wosd = num(p.won_without_showdown);
    money.won[n] = won;
    money.won_ev[n] = num(p.won_ev);
    money.won_without_showdown[n] = wosd;
    money.won_at_showdown[n] = won - wosd;
    const wonBb = num(p.won_bb);
    const wosdBb = num(p.won_without_showdown_bb);
    bb.won[n] = wonBb;
    bb.won_ev[n] = num(p.won_ev_bb);
    bb.won_without_showdown[n] = wosdBb;
    bb.won_at_showdown[n] = wonBb - wosdBb;
    if (!Number.isNaN(wonBb)) hasBb = true;
    n += 1;
  }
  const cut = <T extends Record<SeriesKey, Float64Array>>(c: T) =>
    n === size
      ? c
      : {
          won: c.won.slice(0, n),
          won_ev: c.won_ev.slice(0, n),
          won_without_showdown: c.won_without_showdown.slice(0, n),
          won_at_showdown: c.won_at_showdown.slice(0, n),
        };
  const curve: Curve = { hands: n === size ? hands : hands.slice(0, n), money: cut(money), bb: cut(bb), hasBb, currency: null };
  if (!tournament && first && typeof first.currency === 'string' && first.currency !== '') curve.currency = first.currency;
  return curve;
}

export type Unit = 'money' | 'bb';

/** The unit drawn, and whether the player may switch it. */
export function unitOf(curve: Curve, symbol: string | null, chosen: Unit): { unit: Unit; switchable: boolean } {
  if (!curve.hasBb) return { unit: 'money', switchable: false };
  if (symbol === null) return { unit: 'bb', switchable: false };
  return { unit: chosen, switchable: true };
}

/** Per series, the rate per 100 hands at the last point with `won`: in big blinds whenever the points carry them. */
export function rates(curve: Curve): Partial<Record<SeriesKey, number>> {
  let last = -1;
  for (let i = curve.hands.length - 1; i >= 0; i -= 1) {
    if (!Number.isNaN(curve.money.won[i])) {
      last = i;
      break;
    }
  }
  if (last < 0 || curve.hands[last] === 0) return {};
  const source = curve.hasBb ? curve.bb : curve.money;
  const out: Partial<Record<SeriesKey, number>> = {};
  for (const { key } of SERIES) {
    const v = source[key][last];
    if (!Number.isNaN(v)) out[key] = (v / curve.hands[last]) * 100;
  }
  return out;
}

/** One series' extremes: over all its points, and the lowest among its first quarter (rounded up). */
export interface SeriesExtremes {
  lowest: number;
  highest: number;
  low: number;
}

export function seriesExtremes(series: Float64Array): SeriesExtremes {
  let lowest = Infinity;
  let highest = -Infinity;
  let low = Infinity;
  const quarter = Math.ceil(series.length / 4);
  for (let i = 0; i < series.length; i += 1) {
    const v = series[i];
    if (Number.isNaN(v)) continue;
    if (v < lowest) lowest = v;
    if (v > highest) highest = v;
    if (i < quarter && v < low) low = v;
  }
  return { lowest, highest, low };
}

/** The value range of the visible series from their extremes; with the unit switch shown, room is made for it at the bottom. */
export function rangeOf(extremes: SeriesExtremes[], withSwitch: boolean, height = 300): { min: number; max: number } | null {
  const lowest = Math.min(...extremes.map((e) => e.lowest));
  const highest = Math.max(...extremes.map((e) => e.highest));
  const low = Math.min(...extremes.map((e) => e.low));
  if (lowest === Infinity) return null;
  let min = lowest;
  if (withSwitch && low !== Infinity) {
    const a = 36 / (height - 40);
    const extended = low - ((highest - low) * a) / (1 - a);
    if (extended < lowest) min = extended;
  }
  return { min, max: highest };
}

export const valueRange = (values: Float64Array[], withSwitch: boolean, height = 300) => rangeOf(values.map(seriesExtremes), withSwitch, height);

/**
 * A series' drawing and extremes, kept while the series lives: a legend click or a unit switch
 * back to a unit seen before costs no pass over the points.
 */
const thinned = new WeakMap<Float64Array, { columns: number; points: { x: number[]; y: Array<number | null> }; extremes: SeriesExtremes }>();

export function thinnedSeries(x: Float64Array, y: Float64Array, columns: number) {
  const held = thinned.get(y);
  if (held && held.columns === columns) return held;
  const made = { columns, points: downsample(x, y, columns), extremes: held?.extremes ?? seriesExtremes(y) };
  thinned.set(y, made);
  return made;
}

/**
 * At most two points per pixel column: the lowest and the highest of the column, in hand order.
 * A column whose values are all missing keeps one missing point, so a gap stays a gap.
 */
export function downsample(x: Float64Array, y: Float64Array, columns: number): { x: number[]; y: Array<number | null> } {
  const n = x.length;
  if (n === 0) return { x: [], y: [] };
  const first = x[0];
  const span = x[n - 1] - first;
  // A width not yet measured (NaN, 0) draws one column rather than none.
  const cols = Number.isFinite(columns) ? Math.max(1, Math.floor(columns)) : 1;
  const outX: number[] = [];
  const outY: Array<number | null> = [];
  let i = 0;
  while (i < n) {
    const column = span > 0 ? Math.min(cols - 1, Math.floor(((x[i] - first) / span) * cols)) : 0;
    let lo = -1;
    let hi = -1;
    const start = i;
    for (; i < n; i += 1) {
      const c = span > 0 ? Math.min(cols - 1, Math.floor(((x[i] - first) / span) * cols)) : 0;
      // The column's first point always belongs to it, so a NaN position still moves on.
      if (c !== column && i !== start) break;
      const v = y[i];
      if (Number.isNaN(v)) continue;
      if (lo < 0 || v < y[lo]) lo = i;
      if (hi < 0 || v > y[hi]) hi = i;
    }
    if (lo < 0) {
      outX.push(x[start]);
      outY.push(null);
      continue;
    }
    const [a, b] = lo <= hi ? [lo, hi] : [hi, lo];
    outX.push(x[a]);
    outY.push(y[a]);
    if (b !== a) {
      outX.push(x[b]);
      outY.push(y[b]);
    }
  }
  return { x: outX, y: outY };
}
