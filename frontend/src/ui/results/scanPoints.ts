// Reads a run of the chart route's points straight from the reply text into columns, making no
// object per point: for 300,000 points the platform's reader spends most of its time making those
// objects and collecting them again. Only the common shape is read here, a list of flat objects
// whose members are numbers, null, true, false or texts without escapes; anything else (an escape,
// a nested value, an element that is not an object, a malformed text) gives up, and the caller
// reads the run with the platform's reader, whose outcome is then the only one there is.

/** The columns a run is read into, all of one length: the room there is. */
export interface PointColumns {
  hands: Float64Array;
  won: Float64Array;
  ev: Float64Array;
  wosd: Float64Array;
  /** Won at showdown: what was not won without it. */
  sd: Float64Array;
  wonBb: Float64Array;
  evBb: Float64Array;
  wosdBb: Float64Array;
  sdBb: Float64Array;
}

/** What a run gave. */
export interface ScannedRun {
  /** How many points went into the columns. */
  read: number;
  /** Where reading stopped: the run's end, or the element that found the columns full. */
  end: number;
  /** Whether a point read has a number in won_bb. */
  hasBb: boolean;
  /** The first element's currency (null when not a text); absent when no element was read. */
  first?: { currency: string | null };
}

// The members read; every other one is skipped.
const OTHER = 0;
const HAND = 1;
const WON = 2;
const EV = 3;
const WOSD = 4;
const WON_BB = 5;
const EV_BB = 6;
const WOSD_BB = 7;
const CURRENCY = 8;

/** Whether the characters of `text` at `at` are those of `name`. */
function named(text: string, at: number, name: string): boolean {
  for (let k = 0; k < name.length; k += 1) if (text.charCodeAt(at + k) !== name.charCodeAt(k)) return false;
  return true;
}

function memberAt(text: string, at: number, length: number): number {
  switch (length) {
    case 3:
      return named(text, at, 'won') ? WON : OTHER;
    case 6:
      return named(text, at, 'won_ev') ? EV : named(text, at, 'won_bb') ? WON_BB : OTHER;
    case 8:
      return named(text, at, 'hand_num') ? HAND : named(text, at, 'currency') ? CURRENCY : OTHER;
    case 9:
      return named(text, at, 'won_ev_bb') ? EV_BB : OTHER;
    case 20:
      return named(text, at, 'won_without_showdown') ? WOSD : OTHER;
    case 23:
      return named(text, at, 'won_without_showdown_bb') ? WOSD_BB : OTHER;
    default:
      return OTHER;
  }
}

// Every power of ten a double holds exactly.
const TENS = Array.from({ length: 23 }, (_, k) => Number(`1e${k}`));
const isDigit = (c: number) => c >= 0x30 && c <= 0x39;
const isSpace = (c: number) => c === 0x20 || c === 0x0a || c === 0x0d || c === 0x09;

// Where a reader gives up: the run is not of the common shape.
const GIVE_UP = -1;

/** Where the text in quotes that opens at `at` ends (after its closing quote); gives up on an escape or a control character. */
function textEnd(text: string, at: number, to: number): number {
  for (let i = at + 1; i < to; i += 1) {
    const c = text.charCodeAt(i);
    if (c === 0x22) return i + 1;
    if (c === 0x5c || c < 0x20) return GIVE_UP;
  }
  return GIVE_UP;
}

function skipSpace(text: string, at: number, to: number): number {
  let i = at;
  while (i < to && isSpace(text.charCodeAt(i))) i += 1;
  return i;
}

/** The last number read: a reader answers where it ended, and leaves the number here. */
const lastNumber = new Float64Array(1);

/** Where the number at `at` ends; `lastNumber` gets it, exactly as the platform's reader has it. */
function numberEnd(text: string, at: number, to: number): number {
  let i = at;
  const negative = text.charCodeAt(i) === 0x2d;
  if (negative) i += 1;
  let mantissa = 0;
  let digits = 0;
  let c = i < to ? text.charCodeAt(i) : -1;
  if (c === 0x30) {
    i += 1;
    digits = 1;
  } else if (c >= 0x31 && c <= 0x39) {
    while (i < to && isDigit((c = text.charCodeAt(i)))) {
      mantissa = mantissa * 10 + (c - 0x30);
      digits += 1;
      i += 1;
    }
  } else {
    return GIVE_UP;
  }
  let scale = 0;
  if (i < to && text.charCodeAt(i) === 0x2e) {
    i += 1;
    const before = i;
    while (i < to && isDigit((c = text.charCodeAt(i)))) {
      mantissa = mantissa * 10 + (c - 0x30);
      digits += 1;
      i += 1;
    }
    if (i === before) return GIVE_UP;
    scale = before - i;
  }
  c = i < to ? text.charCodeAt(i) : -1;
  if (c === 0x65 || c === 0x45) {
    i += 1;
    c = i < to ? text.charCodeAt(i) : -1;
    const down = c === 0x2d;
    if (down || c === 0x2b) i += 1;
    const before = i;
    let power = 0;
    while (i < to && isDigit((c = text.charCodeAt(i)))) {
      if (power < 1000) power = power * 10 + (c - 0x30);
      i += 1;
    }
    if (i === before) return GIVE_UP;
    scale += down ? -power : power;
  }
  // At most 15 digits and a power of ten up to 22 are both exact, so that one operation rounds
  // once, as the platform's reader does; any other number is left to the platform.
  let value: number;
  if (digits <= 15 && scale >= -22 && scale <= 22) value = scale >= 0 ? mantissa * TENS[scale] : mantissa / TENS[-scale];
  else value = Number(text.slice(negative ? at + 1 : at, i));
  lastNumber[0] = negative ? -value : value;
  return i;
}

/** Where the word (null, true or false) at `at` ends. */
function wordEnd(text: string, at: number, to: number): number {
  const c = text.charCodeAt(at);
  const word = c === 0x6e ? 'null' : c === 0x74 ? 'true' : c === 0x66 ? 'false' : '';
  if (word === '' || at + word.length > to || !named(text, at, word)) return GIVE_UP;
  return at + word.length;
}

/**
 * Reads the points of `text` from `from` up to `to` into the columns from index `at`, where the
 * text holds elements of a list without its brackets, until the run ends or the columns are full;
 * null where the run is not of the common shape (the platform's reader then decides what it
 * holds, or that it is malformed). A point without a hand number is left out; an amount that is
 * missing or not a finite number is NaN.
 */
export function scanPoints(text: string, from: number, to: number, into: PointColumns, at: number): ScannedRun | null {
  // Each column in a variable of its own: looked up in an object at every point, they made the
  // reading take twice as long.
  const { hands, won, ev, wosd, sd, wonBb, evBb, wosdBb, sdBb } = into;
  const room = hands.length;
  let n = at;
  let hasBb = false;
  let first: ScannedRun['first'];
  let i = skipSpace(text, from, to);
  if (i === to) return { read: 0, end: to, hasBb, first };
  for (;;) {
    const element = i;
    if (text.charCodeAt(i) !== 0x7b) return null;
    let hand = Number.NaN;
    let pWon = Number.NaN;
    let pEv = Number.NaN;
    let pWosd = Number.NaN;
    let pWonBb = Number.NaN;
    let pEvBb = Number.NaN;
    let pWosdBb = Number.NaN;
    let currency: string | null = null;
    const isFirst = first === undefined;
    i = skipSpace(text, i + 1, to);
    if (i < to && text.charCodeAt(i) === 0x7d) {
      i += 1;
    } else {
      for (;;) {
        if (i >= to || text.charCodeAt(i) !== 0x22) return null;
        const end = textEnd(text, i, to);
        if (end === GIVE_UP) return null;
        const member = memberAt(text, i + 1, end - i - 2);
        i = skipSpace(text, end, to);
        if (i >= to || text.charCodeAt(i) !== 0x3a) return null;
        i = skipSpace(text, i + 1, to);
        if (i >= to) return null;
        const c = text.charCodeAt(i);
        let amount = Number.NaN;
        if (c === 0x2d || isDigit(c)) {
          i = numberEnd(text, i, to);
          if (i === GIVE_UP) return null;
          const read = lastNumber[0];
          if (Number.isFinite(read)) amount = read; // an overflow to Infinity is no amount
          if (member === CURRENCY) currency = null;
        } else if (c === 0x22) {
          const close = textEnd(text, i, to);
          if (close === GIVE_UP) return null;
          if (member === CURRENCY) currency = isFirst ? text.slice(i + 1, close - 1) : null;
          i = close;
        } else {
          i = wordEnd(text, i, to);
          if (i === GIVE_UP) return null;
          if (member === CURRENCY) currency = null;
        }
        switch (member) {
          case HAND:
            hand = amount;
            break;
          case WON:
            pWon = amount;
            break;
          case EV:
            pEv = amount;
            break;
          case WOSD:
            pWosd = amount;
            break;
          case WON_BB:
            pWonBb = amount;
            break;
          case EV_BB:
            pEvBb = amount;
            break;
          case WOSD_BB:
            pWosdBb = amount;
            break;
          default:
            break;
        }
        i = skipSpace(text, i, to);
        const next = i < to ? text.charCodeAt(i) : -1;
        i += 1;
        if (next === 0x7d) break;
        if (next !== 0x2c) return null;
        i = skipSpace(text, i, to);
      }
    }
    if (!Number.isNaN(hand)) {
      // Full: the caller makes room and goes on from this element.
      if (n === room) return { read: n - at, end: element, hasBb, first };
      hands[n] = hand;
      won[n] = pWon;
      ev[n] = pEv;
      wosd[n] = pWosd;
      sd[n] = pWon - pWosd;
      wonBb[n] = pWonBb;
      evBb[n] = pEvBb;
      wosdBb[n] = pWosdBb;
      sdBb[n] = pWonBb - pWosdBb;
      if (!Number.isNaN(pWonBb)) hasBb = true;
      n += 1;
    }
    if (isFirst) first = { currency };
    i = skipSpace(text, i, to);
    if (i === to) return { read: n - at, end: to, hasBb, first };
    if (text.charCodeAt(i) !== 0x2c) return null;
    i = skipSpace(text, i + 1, to);
    if (i === to) return null;
  }
}
