// The chart reply read straight from its bytes into the curve's columns. A long reply (a million
// points) would otherwise be decoded into one huge string, parsed into a million objects and then
// copied into columns; this reads the usual shape (an array of flat objects of numbers, strings,
// null and booleans) in one pass, piece by piece as the body arrives, and builds no object per
// point. Anything else, including every malformed body, is left to the platform's JSON reader, so
// errors and odd shapes read exactly as they always did.
import { readCurve, type Curve, type SeriesKey } from './curve';

/** The members read, in the order of the columns below; any other member is skipped. */
const KEYS = ['hand_num', 'won', 'won_ev', 'won_without_showdown', 'won_bb', 'won_ev_bb', 'won_without_showdown_bb', 'currency'] as const;
const KEY_BYTES = KEYS.map((k) => Uint8Array.from(k, (c) => c.charCodeAt(0)));
const CURRENCY = 7;
const OTHER = -1;

// Powers of ten held exactly by a double: a whole number of at most 2^53 divided by one of them is
// correctly rounded, the same double the platform's reader gives.
const EXACT_POWERS = Array.from({ length: 23 }, (_, i) => 10 ** i);

const QUOTE = 0x22;
const COMMA = 0x2c;
const MINUS = 0x2d;
const DOT = 0x2e;
const COLON = 0x3a;
const OPEN_ARRAY = 0x5b;
const CLOSE_ARRAY = 0x5d;
const OPEN_OBJECT = 0x7b;
const CLOSE_OBJECT = 0x7d;
const BACKSLASH = 0x5c;

const isDigit = (c: number) => c >= 0x30 && c <= 0x39;

class Unusual extends Error {}
const unusual = new Unusual();

/** Reads a body as the chart route's points; null when it is not of the usual shape. */
export function readCurveBytes(b: Uint8Array, tournament: boolean): Curve | null {
  const reader = new CurveReader(tournament);
  reader.push(b);
  return reader.end();
}

/** The curve of a reply body: the one-pass reading, else the platform's JSON reader (which throws on a malformed body). */
export function curveOfBody(bytes: Uint8Array, tournament: boolean): Curve {
  return readCurveBytes(bytes, tournament) ?? platformCurve([bytes], tournament);
}

/**
 * The curve of a reply, read piece by piece as its body arrives: each piece is scanned while the
 * next one is on its way, and no copy of the whole body is made. A body of another shape, or a
 * malformed one, is read by the platform's JSON reader from the pieces kept.
 */
export async function curveOfResponse(response: Response, tournament: boolean, signal?: AbortSignal): Promise<Curve> {
  if (!response.body) return curveOfBody(new Uint8Array(await response.arrayBuffer()), tournament);
  const reader = new CurveReader(tournament);
  const pieces: Uint8Array[] = [];
  const stream = response.body.getReader();
  for (;;) {
    if (signal?.aborted) {
      void stream.cancel();
      throw new DOMException('The operation was aborted.', 'AbortError');
    }
    const { done, value } = await stream.read();
    if (done) break;
    pieces.push(value);
    reader.push(value);
  }
  return reader.end() ?? platformCurve(pieces, tournament);
}

function platformCurve(pieces: Uint8Array[], tournament: boolean): Curve {
  const decoder = new TextDecoder();
  let text = '';
  for (const piece of pieces) text += decoder.decode(piece, { stream: true });
  text += decoder.decode();
  return readCurve(JSON.parse(text), tournament);
}

// Where the scan stands between objects of the list.
const BEFORE_LIST = 0;
const FIRST = 1;
const ELEMENT = 2;
const AFTER_ELEMENT = 3;
const AFTER_LIST = 4;
const UNUSUAL = 5;

/** The scan ran out of bytes inside an object: it resumes at the object's start with the next piece. */
const SHORT = -2;

/**
 * Scans the chart reply's bytes piece by piece into the curve's columns. An object cut between
 * two pieces is carried over and read once its end has come; anything outside the usual shape
 * stops the scan, and `end()` then answers null.
 */
export class CurveReader {
  private state = BEFORE_LIST;
  private carry: Uint8Array | null = null;
  // hands, then the money series, then the big-blind series (the showdown columns are worked out at the end).
  private cols: Float64Array[] = Array.from({ length: 7 }, () => new Float64Array(0));
  private n = 0;
  private hasBb = false;
  private currency: string | null = null;
  private firstObject = true;
  /** Where the last scan stopped, for the caller of `scan`. */
  private at = 0;

  constructor(private readonly tournament: boolean) {}

  push(piece: Uint8Array): void {
    if (this.state === UNUSUAL || piece.length === 0) return;
    this.reserve(piece);
    let from = 0;
    if (this.carry !== null) {
      // The object cut at the end of the last piece: its bytes, and this piece's up to each closing
      // brace in turn (a brace inside a text is not its end), until it reads whole.
      const carry = this.carry;
      for (let close = piece.indexOf(CLOSE_OBJECT); ; close = piece.indexOf(CLOSE_OBJECT, close + 1)) {
        const to = close < 0 ? piece.length : close + 1;
        const joined = new Uint8Array(carry.length + to);
        joined.set(carry);
        joined.set(piece.subarray(0, to), carry.length);
        this.carry = null;
        const stopped = this.scan(joined, 0, true);
        if (this.state === UNUSUAL) return;
        if (stopped !== SHORT) {
          // The carried object is read: what follows it is scanned from this piece.
          from = to - (joined.length - this.at);
          break;
        }
        if (close < 0) {
          this.carry = joined;
          return;
        }
      }
    }
    if (this.scan(piece, from, false) === SHORT) this.carry = piece.slice(this.at);
  }

  /** The curve read, or null when the body was not of the usual shape or ended early. */
  end(): Curve | null {
    if (this.state !== AFTER_LIST || this.carry !== null) return null;
    const n = this.n;
    const [hands, won, wonEv, wosd, wonBb, wonEvBb, wosdBb] = this.cols.map((col) => (col.length === n ? col : col.slice(0, n)));
    const atShowdown = (all: Float64Array, without: Float64Array) => {
      const out = new Float64Array(n);
      for (let k = 0; k < n; k += 1) out[k] = all[k] - without[k];
      return out;
    };
    const series = (a: Float64Array, ev: Float64Array, w: Float64Array): Record<SeriesKey, Float64Array> => ({
      won: a,
      won_ev: ev,
      won_without_showdown: w,
      won_at_showdown: atShowdown(a, w),
    });
    return { hands, money: series(won, wonEv, wosd), bb: series(wonBb, wonEvBb, wosdBb), hasBb: this.hasBb, currency: this.currency };
  }

  /** Room in the columns for as many more points as the piece has opening braces (a native search per brace). */
  private reserve(piece: Uint8Array) {
    let more = 0;
    for (let at = piece.indexOf(OPEN_OBJECT); at >= 0; at = piece.indexOf(OPEN_OBJECT, at + 1)) more += 1;
    const need = this.n + more + (this.carry !== null ? 1 : 0);
    const have = this.cols[0].length;
    if (need <= have) return;
    // The first piece sets the size exactly (a body in one piece is never copied); later ones grow it by half at least.
    const size = have === 0 ? need : Math.max(need, Math.ceil(have * 1.5));
    this.cols = this.cols.map((col) => {
      const grown = new Float64Array(size);
      grown.set(col.subarray(0, this.n));
      return grown;
    });
  }

  /**
   * Scans from `i` to the end of `b`, or (with `one`) only up to the end of the first object.
   * Answers SHORT when the bytes end inside an object, the object's start then in `at`; else
   * `at` is where the scan stopped. One function with its position in a local variable: this
   * loop reads hundreds of megabytes.
   */
  private scan(b: Uint8Array, i: number, one: boolean): number {
    const end = b.length;
    const cols = this.cols;
    let state = this.state;
    let c = 0;
    try {
      for (;;) {
        while (i < end && ((c = b[i]) === 0x20 || c === 0x0a || c === 0x0d || c === 0x09)) i += 1;
        if (i >= end) {
          this.at = i;
          this.state = state;
          return 0;
        }
        if (state === BEFORE_LIST) {
          if (c !== OPEN_ARRAY) throw unusual;
          i += 1;
          state = FIRST;
          continue;
        }
        if (state === AFTER_ELEMENT) {
          i += 1;
          if (c === COMMA) state = ELEMENT;
          else if (c === CLOSE_ARRAY) state = AFTER_LIST;
          else throw unusual;
          continue;
        }
        if (state === AFTER_LIST) throw unusual;
        if (state === FIRST && c === CLOSE_ARRAY) {
          i += 1;
          state = AFTER_LIST;
          continue;
        }
        // An object: FIRST or ELEMENT.
        if (c !== OPEN_OBJECT) throw unusual;
        const objectStart = i;
        const n = this.n;
        for (let k = 0; k < 7; k += 1) cols[k][n] = Number.NaN;
        let objectCurrency: string | null = null;
        i += 1;
        let closed = false;
        let firstMember = true;
        for (;;) {
          while (i < end && ((c = b[i]) === 0x20 || c === 0x0a || c === 0x0d || c === 0x09)) i += 1;
          if (i >= end) break;
          if (c === CLOSE_OBJECT && firstMember) {
            i += 1;
            closed = true;
            break;
          }
          if (c !== QUOTE) throw unusual;
          firstMember = false;
          // The member's name, matched against the names read.
          const keyStart = i + 1;
          i = keyStart;
          while (i < end && (c = b[i]) !== QUOTE) {
            if (c === BACKSLASH || c < 0x20) throw unusual;
            i += 1;
          }
          if (i >= end) break;
          const key = keyAt(b, keyStart, i);
          i += 1;
          while (i < end && ((c = b[i]) === 0x20 || c === 0x0a || c === 0x0d || c === 0x09)) i += 1;
          if (i >= end) break;
          if (c !== COLON) throw unusual;
          i += 1;
          while (i < end && ((c = b[i]) === 0x20 || c === 0x0a || c === 0x0d || c === 0x09)) i += 1;
          if (i >= end) break;
          // A later member of the same name wins, as in the platform's reader.
          if (c === MINUS || isDigit(c)) {
            // A number by the JSON grammar.
            const numberStart = i;
            let negative = false;
            if (c === MINUS) {
              negative = true;
              i += 1;
              if (i >= end) break;
            }
            let mantissa = 0;
            let scale = 0;
            c = b[i];
            if (c === 0x30) i += 1;
            else if (isDigit(c)) {
              while (i < end && isDigit((c = b[i]))) {
                mantissa = mantissa * 10 + (c - 0x30);
                i += 1;
              }
            } else throw unusual;
            if (i >= end) break;
            c = b[i];
            if (c === DOT) {
              i += 1;
              if (i >= end) break;
              if (!isDigit(b[i])) throw unusual;
              while (i < end && isDigit((c = b[i]))) {
                mantissa = mantissa * 10 + (c - 0x30);
                scale += 1;
                i += 1;
              }
              if (i >= end) break;
              c = b[i];
            }
            let exponent = false;
            if (c === 0x65 || c === 0x45) {
              exponent = true;
              i += 1;
              if (i >= end) break;
              c = b[i];
              if (c === 0x2b || c === MINUS) {
                i += 1;
                if (i >= end) break;
              }
              if (!isDigit(b[i])) throw unusual;
              while (i < end && isDigit(b[i])) i += 1;
              if (i >= end) break;
            }
            let value: number;
            // The digits add up exactly while they stay within 2^53 (past it, the sum stays past it).
            if (!exponent && mantissa <= Number.MAX_SAFE_INTEGER && scale < EXACT_POWERS.length) {
              value = scale === 0 ? mantissa : mantissa / EXACT_POWERS[scale];
              if (negative) value = -value;
            } else {
              // Longer decimals: the platform's own conversion of the same text. Beyond a double's
              // range counts as missing, as everywhere in the curve.
              value = Number(latin1(b, numberStart, i));
              if (!Number.isFinite(value)) value = Number.NaN;
            }
            if (key >= 0 && key < CURRENCY) cols[key][n] = value;
            else if (key === CURRENCY) objectCurrency = null;
          } else if (c === QUOTE) {
            const from = i + 1;
            i = from;
            while (i < end && (c = b[i]) !== QUOTE) {
              if (c === BACKSLASH || c < 0x20) throw unusual;
              i += 1;
            }
            if (i >= end) break;
            if (key === CURRENCY) objectCurrency = this.firstObject ? new TextDecoder().decode(b.subarray(from, i)) : '';
            else if (key >= 0) cols[key][n] = Number.NaN;
            i += 1;
          } else {
            const word = c === 0x6e ? NULL : c === 0x74 ? TRUE : c === 0x66 ? FALSE : null;
            if (word === null) throw unusual;
            let j = 0;
            for (; j < word.length && i + j < end; j += 1) if (b[i + j] !== word[j]) throw unusual;
            if (j < word.length) break;
            i += word.length;
            if (key === CURRENCY) objectCurrency = null;
            else if (key >= 0) cols[key][n] = Number.NaN;
          }
          while (i < end && ((c = b[i]) === 0x20 || c === 0x0a || c === 0x0d || c === 0x09)) i += 1;
          if (i >= end) break;
          i += 1;
          if (c === COMMA) continue;
          if (c !== CLOSE_OBJECT) throw unusual;
          closed = true;
          break;
        }
        if (!closed) {
          this.at = objectStart;
          this.state = state;
          return SHORT;
        }
        if (this.firstObject && !this.tournament && objectCurrency !== null && objectCurrency !== '') this.currency = objectCurrency;
        this.firstObject = false;
        if (!Number.isNaN(cols[0][n])) {
          if (!Number.isNaN(cols[4][n])) this.hasBb = true;
          this.n = n + 1;
        }
        state = AFTER_ELEMENT;
        if (one) {
          this.at = i;
          this.state = state;
          return 0;
        }
      }
    } catch (error) {
      if (!(error instanceof Unusual)) throw error;
      this.state = UNUSUAL;
      this.carry = null;
      return 0;
    }
  }
}

const NULL = Uint8Array.from('null', (ch) => ch.charCodeAt(0));
const TRUE = Uint8Array.from('true', (ch) => ch.charCodeAt(0));
const FALSE = Uint8Array.from('false', (ch) => ch.charCodeAt(0));

/** Which of the names read a member's name is, or OTHER. */
function keyAt(b: Uint8Array, from: number, to: number): number {
  const length = to - from;
  for (let k = 0; k < KEY_BYTES.length; k += 1) {
    const key = KEY_BYTES[k];
    if (key.length !== length) continue;
    let j = 0;
    while (j < length && b[from + j] === key[j]) j += 1;
    if (j === length) return k;
  }
  return OTHER;
}

/** ASCII bytes (a number's text) as a string. */
function latin1(b: Uint8Array, from: number, to: number): string {
  const bytes = b.subarray(from, to);
  // A typed array serves as the argument list; only an absurdly long number goes through a decoder.
  return bytes.length <= 256 ? String.fromCharCode.apply(null, bytes as unknown as number[]) : new TextDecoder().decode(bytes);
}
