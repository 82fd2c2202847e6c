// The results curve's data: points read from the chart route, the four series in money or big
// blinds, the rates per 100 hands, the value range, and a min/max downsample per pixel column.
import { scanPoints, type PointColumns } from './scanPoints';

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

const emptyColumns = (): PointColumns => {
  const none = new Float64Array(0);
  return { hands: none, won: none, ev: none, wosd: none, sd: none, wonBb: none, evBb: none, wosdBb: none, sdBb: none };
};

/**
 * Columns filled as points are read, made to the size that the text read so far promises for the
 * whole, and grown only when that falls short: a long curve's columns (tens of megabytes) are
 * then neither made nor copied again for every slice of points.
 */
class CurveColumns {
  private n = 0;
  private at: PointColumns = emptyColumns();
  private hasBb = false;
  /** The first element that is an object: its currency, whatever it holds. */
  private first: { currency: unknown } | undefined;
  /** Characters read straight so far, for the size of the whole. */
  private scanned = 0;

  /** @param length the length of the whole text, from which the number of points is foreseen */
  constructor(private readonly length = 0) {}

  /** The number of points the whole text promises, from what was read straight so far; 0 before. */
  foreseen(): number {
    return this.scanned > 0 ? Math.ceil(((this.n * this.length) / this.scanned) * 1.02) : 0;
  }

  /** Room for at least `count` more points. */
  private reserve(count: number): void {
    const size = this.at.hands.length;
    if (this.n + count <= size) return;
    drain(this.room(Math.max(this.n + count, Math.ceil(size * 1.5), 1024)));
  }

  /**
   * The steps that make room for `size` points in all, a column a step: a curve's columns are
   * megabytes each, and the engine held the page's thread 0.1 to 0.2 s on a busy machine making
   * them all at once.
   */
  *room(size: number): Generator<void, void> {
    if (size <= this.at.hands.length) return;
    const columns = { ...this.at };
    for (const key of Object.keys(columns) as Array<keyof PointColumns>) {
      const made = new Float64Array(size);
      made.set(columns[key].subarray(0, this.n));
      columns[key] = made;
      yield;
    }
    this.at = columns;
  }

  /** Adds the points of a list: a point without a hand number is left out, a missing amount is NaN. */
  add(list: unknown[]): void {
    this.reserve(list.length);
    const { hands, won, ev, wosd, sd, wonBb, evBb, wosdBb, sdBb } = this.at;
    let n = this.n;
    for (let k = 0; k < list.length; k += 1) {
      const p = list[k];
      if (!isObject(p)) continue;
      this.first ??= { currency: p.currency };
      const hand = num(p.hand_num);
      if (Number.isNaN(hand)) continue;
      hands[n] = hand;
      won[n] = num(p.won);
      ev[n] = num(p.won_ev);
      wosd[n] = num(p.won_without_showdown);
      sd[n] = won[n] - wosd[n];
      wonBb[n] = num(p.won_bb);
      evBb[n] = num(p.won_ev_bb);
      wosdBb[n] = num(p.won_without_showdown_bb);
      sdBb[n] = wonBb[n] - wosdBb[n];
      if (!Number.isNaN(wonBb[n])) this.hasBb = true;
      n += 1;
    }
    this.n = n;
  }

  /**
   * Adds the points of a run of the text read straight, making room as it goes; false, adding
   * nothing, where the run is not of the shape read so.
   */
  scan(text: string, from: number, to: number): boolean {
    const before = this.n;
    let hasBb = false;
    let first: { currency: unknown } | undefined;
    for (let at = from; ;) {
      const run = scanPoints(text, at, to, this.at, this.n);
      if (!run) {
        this.n = before;
        return false;
      }
      this.n += run.read;
      this.scanned += run.end - at;
      hasBb ||= run.hasBb;
      first ??= run.first;
      if (run.end === to) break;
      this.reserve(1);
      at = run.end;
    }
    if (hasBb) this.hasBb = true;
    this.first ??= first;
    return true;
  }

  /** The curve, whose money is the first point's currency, read in cash mode only. */
  curve(tournament: boolean): Curve {
    const { n, first } = this;
    const { hands, won, ev, wosd, sd, wonBb, evBb, wosdBb, sdBb } = this.at;
    const cut = (column: Float64Array) => column.subarray(0, n);
    const currency = !tournament && first && typeof first.currency === 'string' && first.currency !== '' ? first.currency : null;
    return {
      hands: cut(hands),
      money: { won: cut(won), won_ev: cut(ev), won_without_showdown: cut(wosd), won_at_showdown: cut(sd) },
      bb: { won: cut(wonBb), won_ev: cut(evBb), won_without_showdown: cut(wosdBb), won_at_showdown: cut(sdBb) },
      hasBb: this.hasBb,
      currency,
    };
  }
}

function drain<T>(steps: Generator<void, T>): T {
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
  }
}

/** Reads the chart route's points (a reply that is not a list has none). */
export function readCurve(reply: unknown, tournament: boolean): Curve {
  const built = new CurveColumns();
  built.add(Array.isArray(reply) ? reply : []);
  return built.curve(tournament);
}

const isJsonSpace = (c: number) => c === 0x20 || c === 0x0a || c === 0x0d || c === 0x09;
const SLICE_CHARS = 1 << 20;

/**
 * A text held as the pieces it came in, read without ever making them one text: that alone, for
 * tens of megabytes, holds the page's thread for a long while.
 */
class PiecedText {
  readonly length: number;
  /** Where each piece begins in the text. */
  private readonly starts: number[] = [];

  constructor(private readonly pieces: readonly string[]) {
    let length = 0;
    for (const piece of pieces) {
      this.starts.push(length);
      length += piece.length;
    }
    this.length = length;
  }

  /** The piece that holds the character at `at`. */
  private pieceAt(at: number): number {
    let low = 0;
    let high = this.pieces.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (this.starts[middle] <= at) low = middle;
      else high = middle - 1;
    }
    return low;
  }

  charCodeAt(at: number): number {
    const k = this.pieceAt(at);
    return this.pieces[k].charCodeAt(at - this.starts[k]);
  }

  /** Where the piece that holds the character at `at` ends. */
  pieceEnd(at: number): number {
    const k = this.pieceAt(at);
    return this.starts[k] + this.pieces[k].length;
  }

  /** Where `search` last occurs whole within the piece that holds `from`, at or after `from`; -1 where it does not. */
  lastIndexInPiece(search: string, from: number): number {
    const k = this.pieceAt(from);
    const start = this.starts[k];
    const found = this.pieces[k].lastIndexOf(search);
    return found >= 0 && start + found >= from ? start + found : -1;
  }

  /** The characters from `from` up to `to`: within the one piece that holds them, else joined. */
  run(from: number, to: number): { text: string; from: number; to: number } {
    const k = this.pieceAt(from);
    const start = this.starts[k];
    if (to - start <= this.pieces[k].length) return { text: this.pieces[k], from: from - start, to: to - start };
    return { text: this.slice(from, to), from: 0, to: to - from };
  }

  /** The characters from `from` up to `to`, joined lazily when they span pieces. */
  slice(from: number, to: number): string {
    let text = '';
    for (let k = this.pieceAt(from); k < this.pieces.length && this.starts[k] < to; k += 1) {
      text += this.pieces[k].slice(Math.max(0, from - this.starts[k]), to - this.starts[k]);
    }
    return text;
  }

  /** Where `search` first occurs at or after `from`, or -1: within a piece, or across the end of one. */
  indexOf(search: string, from: number): number {
    const reach = search.length - 1;
    for (let k = this.pieceAt(Math.max(0, from)); k < this.pieces.length; k += 1) {
      const start = this.starts[k];
      const piece = this.pieces[k];
      const found = piece.indexOf(search, Math.max(0, from - start));
      if (found >= 0) return start + found;
      // One that begins in the last few characters of this piece and ends in the next.
      const edge = Math.max(from, start + piece.length - reach);
      const across = this.slice(edge, start + piece.length + reach).indexOf(search);
      if (across >= 0) return edge + across;
    }
    return -1;
  }

  whole(): string {
    return this.pieces.join('');
  }
}

/**
 * The steps of reading the chart route's reply text, given as the pieces it came in: each step
 * reads one slice of points, the last gives the curve. A long list (300,000 points, 50 MB) is read
 * a slice of points at a time, so that the page's thread can be given back between two steps, and
 * each slice straight into the columns: the platform's reader would make an object of every point
 * first, and making and collecting those costs it more than the reading. Slices end between two
 * points ("},{"); one of another shape is read by the platform's reader, and if that fails too
 * (such a cut fell inside a text, or the body is malformed), the whole text is parsed instead, so
 * that any other shape reads, and every malformed body fails, as the platform's reader has it.
 */
function* curveTextSteps(pieces: readonly string[], tournament: boolean, sliceChars: number): Generator<void, Curve> {
  const text = new PiecedText(pieces);
  let start = 0;
  let end = text.length - 1;
  while (start <= end && isJsonSpace(text.charCodeAt(start))) start += 1;
  while (end >= start && isJsonSpace(text.charCodeAt(end))) end -= 1;
  if (text.length <= sliceChars || start > end || text.charCodeAt(start) !== 0x5b || text.charCodeAt(end) !== 0x5d) {
    return readCurve(JSON.parse(text.whole()), tournament);
  }
  const built = new CurveColumns(text.length);
  try {
    let first = true;
    for (let from = start + 1; from < end;) {
      let cut = from + sliceChars >= end ? -1 : text.indexOf('},{', from + sliceChars);
      // A slice that would run into the next piece ends at this piece's last cut, so that it is
      // read where it lies rather than first copied into a text of its own; only the few points
      // across the edge are.
      if ((cut < 0 ? end : cut + 1) > text.pieceEnd(from)) {
        const last = text.lastIndexInPiece('},{', from);
        cut = last >= 0 ? last : text.indexOf('},{', from);
      }
      if (cut < 0 || cut >= end) cut = end - 1;
      const run = text.run(from, cut + 1);
      if (!built.scan(run.text, run.from, run.to)) built.add(JSON.parse('[' + run.text.slice(run.from, run.to) + ']') as unknown[]);
      from = cut + 2;
      // Once the first slice shows how long a point is, room for the whole.
      if (first) yield* built.room(built.foreseen());
      first = false;
      yield;
    }
  } catch {
    return readCurve(JSON.parse(text.whole()), tournament);
  }
  return built.curve(tournament);
}

/** Reads the chart route's reply text at once. */
export function readCurveText(text: string, tournament: boolean, sliceChars = SLICE_CHARS): Curve {
  return drain(curveTextSteps([text], tournament, sliceChars));
}

/** How a long read shares the page's thread: the clock, how long it may hold the thread, and how it gives it back. */
export interface Pacing {
  now: () => number;
  holdMs: number;
  /** Resolves once the page has run what waited meanwhile (timers, input, drawing). */
  giveWay: () => Promise<void>;
}

/** A task of its own after whatever is queued: unlike a timer, never held back to a minimum delay. */
function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    const { port1, port2 } = new MessageChannel();
    port1.onmessage = () => {
      port1.close();
      resolve();
    };
    port2.postMessage(null);
  });
}

const PAGE_PACING: Pacing = { now: () => performance.now(), holdMs: 30, giveWay: nextTask };

/**
 * Reads the chart route's reply text (whole, or the pieces it came in) as `readCurveText` does, a
 * step at a time, giving the page's thread back whenever it has held it for `holdMs`: a long reply
 * then never leaves the window without an answer while it is read. Rejects with the signal's
 * reason once it is aborted.
 */
export async function readCurveTextInSteps(
  text: string | readonly string[],
  tournament: boolean,
  signal?: AbortSignal,
  pacing: Pacing = PAGE_PACING,
  sliceChars = SLICE_CHARS,
): Promise<Curve> {
  const steps = curveTextSteps(typeof text === 'string' ? [text] : text, tournament, sliceChars);
  let since = pacing.now();
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
    if (pacing.now() - since < pacing.holdMs) continue;
    await pacing.giveWay();
    signal?.throwIfAborted();
    since = pacing.now();
  }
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
 * Where each pixel column's run of points begins (and, last, the number of points): the hands are
 * shared by every series, so their columns are worked out once per width.
 */
const runsOf = new WeakMap<Float64Array, { columns: number; starts: Int32Array }>();

function columnRuns(x: Float64Array, columns: number): Int32Array {
  const held = runsOf.get(x);
  if (held && held.columns === columns) return held.starts;
  const n = x.length;
  const first = x[0];
  const span = x[n - 1] - first;
  // A width not yet measured (NaN, 0) draws one column rather than none.
  const cols = Number.isFinite(columns) ? Math.max(1, Math.floor(columns)) : 1;
  const starts: number[] = [];
  let column = NaN;
  for (let i = 0; i < n; i += 1) {
    const c = span > 0 ? Math.min(cols - 1, Math.floor(((x[i] - first) / span) * cols)) : 0;
    // A point off every column (NaN) is a run of its own, so the drawing still moves on.
    if (i === 0 || c !== column) starts.push(i);
    column = c;
  }
  starts.push(n);
  const made = Int32Array.from(starts);
  runsOf.set(x, { columns, starts: made });
  return made;
}

/**
 * At most two points per pixel column: the lowest and the highest of the column, in hand order;
 * and the last point, so that the line ends on the last total. A column whose values are all
 * missing keeps one missing point, so a gap stays a gap.
 */
export function downsample(x: Float64Array, y: Float64Array, columns: number): { x: number[]; y: Array<number | null> } {
  if (x.length === 0) return { x: [], y: [] };
  const starts = columnRuns(x, columns);
  const outX: number[] = [];
  const outY: Array<number | null> = [];
  let kept = -1;
  for (let r = 0; r + 1 < starts.length; r += 1) {
    const start = starts[r];
    const end = starts[r + 1];
    let lo = -1;
    let hi = -1;
    let low = Infinity;
    let high = -Infinity;
    for (let i = start; i < end; i += 1) {
      const v = y[i];
      if (Number.isNaN(v)) continue;
      if (lo < 0 || v < low) {
        lo = i;
        low = v;
      }
      if (hi < 0 || v > high) {
        hi = i;
        high = v;
      }
    }
    if (lo < 0) {
      outX.push(x[start]);
      outY.push(null);
      kept = start;
      continue;
    }
    const [a, b] = lo <= hi ? [lo, hi] : [hi, lo];
    outX.push(x[a]);
    outY.push(y[a]);
    if (b !== a) {
      outX.push(x[b]);
      outY.push(y[b]);
    }
    kept = b;
  }
  const last = x.length - 1;
  if (kept !== last) {
    outX.push(x[last]);
    outY.push(Number.isNaN(y[last]) ? null : y[last]);
  }
  return { x: outX, y: outY };
}
