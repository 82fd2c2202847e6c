// The chart reply read straight from its bytes into the curve's columns. A long reply (a million
// points) would otherwise be decoded into one huge string, parsed into a million objects and then
// copied into columns; this reads the usual shape (an array of flat objects of numbers, strings,
// null and booleans) in one pass and builds no object per point. Anything else, including every
// malformed body, is left to the platform's JSON reader, so errors and odd shapes read exactly as
// they always did.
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
  try {
    return scan(b, tournament);
  } catch (error) {
    if (error instanceof Unusual) return null;
    throw error;
  }
}

/** The curve of a reply body: the one-pass reading, else the platform's JSON reader (which throws on a malformed body). */
export function curveOfBody(bytes: Uint8Array, tournament: boolean): Curve {
  return readCurveBytes(bytes, tournament) ?? readCurve(JSON.parse(new TextDecoder().decode(bytes)), tournament);
}

/** A reply's body as bytes; a body that comes in one piece is taken as it is, not copied. */
export async function bodyBytes(response: Response): Promise<Uint8Array> {
  if (!response.body) return new Uint8Array(await response.arrayBuffer());
  const reader = response.body.getReader();
  const pieces: Uint8Array[] = [];
  let length = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    pieces.push(value);
    length += value.length;
  }
  if (pieces.length === 1) return pieces[0];
  const all = new Uint8Array(length);
  let at = 0;
  for (const piece of pieces) {
    all.set(piece, at);
    at += piece.length;
  }
  return all;
}

function scan(b: Uint8Array, tournament: boolean): Curve {
  const end = b.length;
  let i = 0;
  // Room for as many points as the body has opening braces (a native search per brace): the
  // columns are made once, at their size, rather than grown and copied.
  let capacity = 0;
  for (let at = b.indexOf(OPEN_OBJECT); at >= 0; at = b.indexOf(OPEN_OBJECT, at + 1)) capacity += 1;
  // hands, then the money series, then the big-blind series (without the showdown columns, worked out at the end).
  const cols = Array.from({ length: 7 }, () => new Float64Array(capacity));
  const values = new Float64Array(7);
  let n = 0;
  let hasBb = false;
  let currency: string | null = null;
  let firstObject = true;

  const skipSpace = () => {
    while (i < end) {
      const c = b[i];
      if (c !== 0x20 && c !== 0x0a && c !== 0x0d && c !== 0x09) return;
      i += 1;
    }
  };
  const expect = (c: number) => {
    if (b[i] !== c) throw unusual;
    i += 1;
  };
  /** A string without escapes: its end (after the closing quote). */
  const skipString = (): number => {
    i += 1;
    while (i < end) {
      const c = b[i];
      if (c === QUOTE) {
        i += 1;
        return i;
      }
      if (c === BACKSLASH || c < 0x20) throw unusual;
      i += 1;
    }
    throw unusual;
  };
  const keyAt = (from: number, to: number): number => {
    const length = to - from;
    for (let k = 0; k < KEY_BYTES.length; k += 1) {
      const key = KEY_BYTES[k];
      if (key.length !== length) continue;
      let same = true;
      for (let j = 0; j < length; j += 1) {
        if (b[from + j] !== key[j]) {
          same = false;
          break;
        }
      }
      if (same) return k;
    }
    return OTHER;
  };
  /** A number by the JSON grammar. */
  const number = (): number => {
    const start = i;
    let negative = false;
    if (b[i] === MINUS) {
      negative = true;
      i += 1;
    }
    let mantissa = 0;
    let scale = 0;
    if (b[i] === 0x30) {
      i += 1;
    } else if (isDigit(b[i])) {
      while (i < end && isDigit(b[i])) {
        mantissa = mantissa * 10 + (b[i] - 0x30);
        i += 1;
      }
    } else throw unusual;
    if (b[i] === DOT) {
      i += 1;
      if (!isDigit(b[i])) throw unusual;
      while (i < end && isDigit(b[i])) {
        mantissa = mantissa * 10 + (b[i] - 0x30);
        scale += 1;
        i += 1;
      }
    }
    let exponent = false;
    if (b[i] === 0x65 || b[i] === 0x45) {
      exponent = true;
      i += 1;
      if (b[i] === 0x2b || b[i] === MINUS) i += 1;
      if (!isDigit(b[i])) throw unusual;
      while (i < end && isDigit(b[i])) i += 1;
    }
    // The digits add up exactly while they stay within 2^53 (past it, the sum stays past it).
    if (!exponent && mantissa <= Number.MAX_SAFE_INTEGER && scale < EXACT_POWERS.length) {
      const value = scale === 0 ? mantissa : mantissa / EXACT_POWERS[scale];
      return negative ? -value : value;
    }
    // Longer decimals: the platform's own conversion of the same text. Beyond a double's range
    // counts as missing, as everywhere in the curve.
    const value = Number(latin1(b, start, i));
    return Number.isFinite(value) ? value : Number.NaN;
  };
  skipSpace();
  expect(OPEN_ARRAY);
  skipSpace();
  if (b[i] === CLOSE_ARRAY) i += 1;
  else {
    for (;;) {
      skipSpace();
      expect(OPEN_OBJECT);
      values.fill(Number.NaN);
      let objectCurrency: string | null = null;
      skipSpace();
      if (b[i] === CLOSE_OBJECT) i += 1;
      else {
        for (;;) {
          skipSpace();
          if (b[i] !== QUOTE) throw unusual;
          const keyStart = i + 1;
          const keyEnd = skipString() - 1;
          const key = keyAt(keyStart, keyEnd);
          skipSpace();
          expect(COLON);
          skipSpace();
          const c = b[i];
          // A later member of the same name wins, as in the platform's reader.
          if (c === MINUS || isDigit(c)) {
            const v = number();
            if (key >= 0 && key < CURRENCY) values[key] = v;
            else if (key === CURRENCY) objectCurrency = null;
          } else if (c === QUOTE) {
            const from = i + 1;
            const to = skipString() - 1;
            if (key === CURRENCY) objectCurrency = firstObject ? new TextDecoder().decode(b.subarray(from, to)) : '';
            else if (key >= 0) values[key] = Number.NaN;
          } else {
            const word = c === 0x6e ? 'null' : c === 0x74 ? 'true' : c === 0x66 ? 'false' : null;
            if (word === null) throw unusual;
            for (let j = 0; j < word.length; j += 1) if (b[i + j] !== word.charCodeAt(j)) throw unusual;
            i += word.length;
            if (key === CURRENCY) objectCurrency = null;
            else if (key >= 0) values[key] = Number.NaN;
          }
          skipSpace();
          if (b[i] === COMMA) {
            i += 1;
            continue;
          }
          expect(CLOSE_OBJECT);
          break;
        }
      }
      if (firstObject && !tournament && objectCurrency !== null && objectCurrency !== '') currency = objectCurrency;
      firstObject = false;
      if (!Number.isNaN(values[0])) {
        for (let k = 0; k < 7; k += 1) cols[k][n] = values[k];
        if (!Number.isNaN(values[4])) hasBb = true;
        n += 1;
      }
      skipSpace();
      if (b[i] === COMMA) {
        i += 1;
        continue;
      }
      expect(CLOSE_ARRAY);
      break;
    }
  }
  skipSpace();
  if (i !== end) throw unusual;

  const [hands, won, wonEv, wosd, wonBb, wonEvBb, wosdBb] = n === capacity ? cols : cols.map((col) => col.slice(0, n));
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
  return { hands, money: series(won, wonEv, wosd), bb: series(wonBb, wonEvBb, wosdBb), hasBb, currency };
}

/** ASCII bytes (a number's text) as a string. */
function latin1(b: Uint8Array, from: number, to: number): string {
  const bytes = b.subarray(from, to);
  // A typed array serves as the argument list; only an absurdly long number goes through a decoder.
  return bytes.length <= 256 ? String.fromCharCode.apply(null, bytes as unknown as number[]) : new TextDecoder().decode(bytes);
}
