// Amounts as rooms write them in hand histories: thousands grouped by commas, dots or blanks
// ("1,500", "$1,234.50", "1 500", "1.500,00"), decimals after a dot or, in some rooms, a comma.
// Which mark is the decimal one is read from the whole text, since a lone "1,500" cannot tell.

export type DecimalMark = '.' | ',';

const isDigit = (code: number) => code >= 48 && code <= 57;
const digitAt = (text: string, index: number) => index < text.length && isDigit(text.charCodeAt(index));
/** Blanks that group thousands: space, no-break space, narrow no-break space, thin space. */
const BLANK_GROUPS = new Set([' ', '\u00a0', '\u202f', '\u2009']);

/**
 * The decimal mark of a text: a comma when it writes amounts as "1.500,00", or as "0,50" and
 * never with a dot before one or two decimals; else a dot.
 */
export function decimalMarkOf(text: string): DecimalMark {
  if (/\d\.\d{3},\d/.test(text)) return ',';
  return /\d,\d{1,2}(?!\d)/.test(text) && !/\d\.\d{1,2}(?!\d)/.test(text) ? ',' : '.';
}

/**
 * The amount whose first digit is at `start`: groups of three digits joined by one grouping mark
 * (the mark that is not the decimal one, or a blank) after a first group of one to three digits,
 * then the decimal mark and its digits. Any other mark ends the amount, so a comma between two
 * amounts stays a separator.
 */
export function amountAt(text: string, start: number, mark: DecimalMark): { value: number; end: number } | null {
  if (!digitAt(text, start)) return null;
  const amount = scan(text, start, mark);
  return Number.isFinite(amount.value) ? amount : null;
}

/** Where the amount that starts with a digit at `start` ends, and its value (not finite when too long). */
function scan(text: string, start: number, mark: DecimalMark): { value: number; end: number } {
  let end = start;
  while (digitAt(text, end)) end += 1;
  let whole = text.slice(start, end);
  if (whole.length <= 3) {
    const grouping = mark === '.' ? ',' : '.';
    let used: string | null = null;
    for (;;) {
      const sep = text[end];
      if (sep === undefined || (sep !== grouping && !BLANK_GROUPS.has(sep)) || (used !== null && sep !== used)) break;
      if (!digitAt(text, end + 1) || !digitAt(text, end + 2) || !digitAt(text, end + 3) || digitAt(text, end + 4)) break;
      used = sep;
      whole += text.slice(end + 1, end + 4);
      end += 4;
    }
  }
  let fraction = '';
  if (text[end] === mark && digitAt(text, end + 1)) {
    let at = end + 1;
    while (digitAt(text, at)) at += 1;
    fraction = text.slice(end + 1, at);
    end = at;
  }
  return { value: Number(fraction === '' ? whole : `${whole}.${fraction}`), end };
}

/** Every amount of a text, in order, with where it starts and ends. */
export function amountSpans(text: string, mark: DecimalMark): Array<{ value: number; start: number; end: number }> {
  const found: Array<{ value: number; start: number; end: number }> = [];
  for (let i = 0; i < text.length;) {
    if (!digitAt(text, i)) {
      i += 1;
      continue;
    }
    // Past the whole run, also one too long to be a number: each character is looked at once.
    const amount = scan(text, i, mark);
    if (Number.isFinite(amount.value)) found.push({ value: amount.value, start: i, end: amount.end });
    i = amount.end;
  }
  return found;
}

/** Every amount of a text, in order. */
export const amountsOf = (text: string, mark: DecimalMark): number[] => amountSpans(text, mark).map((amount) => amount.value);
