// The time filter of the data pages and its stored text form.
export type PeriodUnit = 'hours' | 'days' | 'weeks' | 'months' | 'years';
export type Period =
  { kind: 'all' } | { kind: 'today' } | { kind: 'yesterday' } | { kind: 'last'; n: number; unit: PeriodUnit } | { kind: 'range'; from: string; to: string };

export const ALL_TIME: Period = { kind: 'all' };
const UNITS = new Set<string>(['hours', 'days', 'weeks', 'months', 'years']);

/**
 * A whole calendar date (yyyy-mm-dd): a real month and day, and a year of four digits that does not
 * begin with 0. A year of fewer digits is one the player is still typing (2027 passes through 0002,
 * 0020 and 0202), never a date to take.
 */
export function isWholeDate(text: string): boolean {
  const match = /^([1-9]\d{3})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return false;
  const [, y, m, d] = match.map(Number) as [number, number, number, number];
  const date = new Date(y, m - 1, d);
  return date.getFullYear() === y && date.getMonth() === m - 1 && date.getDate() === d;
}

/** What two typed dates make: a range, nothing yet (one is missing), or nothing because From is after To. */
export function typedRange(from: string | null, to: string | null): Period | 'missing' | 'inverted' {
  if (from === null || to === null || !isWholeDate(from) || !isWholeDate(to)) return 'missing';
  return from > to ? 'inverted' : { kind: 'range', from, to };
}

export function periodText(period: Period): string {
  switch (period.kind) {
    case 'all':
      return '';
    case 'today':
    case 'yesterday':
      return period.kind;
    case 'last':
      return `last-${period.n}-${period.unit}`;
    case 'range':
      return `${period.from}_${period.to}`;
  }
}

/** Reads a stored period; anything that does not read back as one is all time. */
export function parsePeriod(stored: unknown): Period {
  if (typeof stored !== 'string') return ALL_TIME;
  if (stored === 'today' || stored === 'yesterday') return { kind: stored };
  const last = /^last-([1-9]\d*)-(\w+)$/.exec(stored);
  if (last && UNITS.has(last[2])) return { kind: 'last', n: Number(last[1]), unit: last[2] as PeriodUnit };
  const range = /^(\d{4}-\d{2}-\d{2})_(\d{4}-\d{2}-\d{2})$/.exec(stored);
  if (range && isWholeDate(range[1]) && isWholeDate(range[2]) && range[1] <= range[2]) return { kind: 'range', from: range[1], to: range[2] };
  return ALL_TIME;
}

/** The last second the "today" and "last" ranges reach: 31 December 2099 23:59:59 UTC. */
export const OPEN_END = 4102444799;

export const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

function shortDate(text: string): string {
  const [y, m, d] = text.split('-').map(Number) as [number, number, number];
  return `${d} ${MONTHS[m - 1]} ${String(y % 100).padStart(2, '0')}`;
}

/** What the Date token shows. */
export function periodDisplay(period: Period): string {
  switch (period.kind) {
    case 'all':
      return 'All time';
    case 'today':
      return 'Today';
    case 'yesterday':
      return 'Yesterday';
    case 'last':
      return period.n === 1 ? `Last ${period.unit.slice(0, -1)}` : `Last ${period.n} ${period.unit}`;
    case 'range':
      return period.from === period.to ? shortDate(period.from) : `${shortDate(period.from)} – ${shortDate(period.to)}`;
  }
}

const startOfDay = (date: Date) => new Date(date.getFullYear(), date.getMonth(), date.getDate());
/** Whole UNIX seconds, never before 1970 (and 0 for a date past what the platform can hold). */
const seconds = (date: Date) => {
  const value = Math.floor(date.getTime() / 1000);
  return Number.isFinite(value) && value > 0 ? value : 0;
};

/** A local date moved by whole months, kept on the last day of a shorter month (31 Mar - 1 month = 29 Feb). */
function monthsBack(date: Date, months: number): Date {
  const target = new Date(date.getFullYear(), date.getMonth() - months, 1, date.getHours(), date.getMinutes(), date.getSeconds());
  const lastDay = new Date(target.getFullYear(), target.getMonth() + 1, 0).getDate();
  target.setDate(Math.min(date.getDate(), lastDay));
  return target;
}

function lastStart(now: Date, n: number, unit: PeriodUnit): Date {
  switch (unit) {
    case 'hours':
      return new Date(now.getTime() - n * 3_600_000);
    case 'days':
    case 'weeks': {
      const back = new Date(now);
      back.setDate(back.getDate() - n * (unit === 'weeks' ? 7 : 1));
      return back;
    }
    case 'months':
      return monthsBack(now, n);
    case 'years':
      return monthsBack(now, n * 12);
  }
}

/** The period's range in whole UNIX seconds (local days), or null for all time. Nothing starts before 1970. */
export function periodRange(period: Period, now: Date): { from: number; to: number } | null {
  const today = startOfDay(now);
  switch (period.kind) {
    case 'all':
      return null;
    case 'today':
      return { from: seconds(today), to: OPEN_END };
    case 'yesterday': {
      const yesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1);
      return { from: seconds(yesterday), to: Math.max(0, seconds(today) - 1) };
    }
    case 'last':
      return { from: seconds(lastStart(now, period.n, period.unit)), to: OPEN_END };
    case 'range': {
      const [fy, fm, fd] = period.from.split('-').map(Number) as [number, number, number];
      const [ty, tm, td] = period.to.split('-').map(Number) as [number, number, number];
      return { from: seconds(new Date(fy, fm - 1, fd)), to: Math.max(0, seconds(new Date(ty, tm - 1, td + 1)) - 1) };
    }
  }
}

/** The range as the data routes take it ("from-to"), empty for all time. */
export function periodRangeText(period: Period, now: Date): string {
  const range = periodRange(period, now);
  return range ? `${range.from}-${range.to}` : '';
}
