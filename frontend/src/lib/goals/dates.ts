// Local calendar dates as "yyyy-mm-dd" keys. Days are stepped by the calendar (never by 86,400 s),
// so a day of 23 or 25 hours is still one day.
const pad = (n: number, width = 2) => String(n).padStart(width, '0');

export const dateKey = (d: Date) => `${pad(d.getFullYear(), 4)}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

/** Local noon of a key's day (noon keeps clear of daylight-saving changes). */
export function dateOf(key: string): Date {
  const [y, m, d] = key.split('-').map(Number);
  return new Date(y, m - 1, d, 12);
}

// Stepping and weekdays are calendar arithmetic, done on universal time, where every day has
// 86,400 s: the same dates as the local calendar's, without a time-zone lookup per day (which made
// the day walks of a long history slow to draw).
const DAY_MS = 86_400_000;

/** A key's day as the number of days since 1 January 1970. */
function dayNumber(key: string): number {
  const [y, m, d] = key.split('-').map(Number);
  const at = new Date(0);
  at.setUTCFullYear(y, m - 1, d);
  return Math.round(at.getTime() / DAY_MS);
}

function keyOfDay(day: number): string {
  const at = new Date(day * DAY_MS);
  return `${pad(at.getUTCFullYear(), 4)}-${pad(at.getUTCMonth() + 1)}-${pad(at.getUTCDate())}`;
}

export const addDays = (key: string, days: number) => keyOfDay(dayNumber(key) + days);

/** Monday 0 … Sunday 6 (1 January 1970 was a Thursday). */
export const weekdayOf = (key: string) => (((dayNumber(key) + 3) % 7) + 7) % 7;

/** The Monday that starts the week of a date. */
export const mondayOf = (key: string) => addDays(key, -weekdayOf(key));

export const monthOf = (key: string) => key.slice(0, 7);
export const yearOf = (key: string) => key.slice(0, 4);

/** The earliest start a session may have: a day walk never starts before 1970. */
export const FIRST_SECOND = 0;
/** Starts from the year 10000 on have no four-digit date. */
export const LAST_SECOND = 253402300800;

/** Whether a UNIX time falls on a date that a key can hold. */
export const hasDate = (seconds: unknown): seconds is number =>
  typeof seconds === 'number' && Number.isFinite(seconds) && seconds > FIRST_SECOND && seconds < LAST_SECOND;

/** The local date of a UNIX time, or null when it has none that a key can hold. */
export function dateOfSeconds(seconds: number): string | null {
  return hasDate(seconds) ? dateKey(new Date(seconds * 1000)) : null;
}

/**
 * The local dates of UNIX times, for times that mostly come in order (a list of sessions): the
 * bounds of the last day found are kept, so that the times of one day cost no time-zone work each.
 */
export function localDates(): (seconds: number) => string | null {
  let from = 0;
  let to = 0;
  let key = '';
  return (seconds) => {
    if (!hasDate(seconds)) return null;
    const ms = seconds * 1000;
    if (ms >= from && ms < to) return key;
    const at = new Date(ms);
    key = dateKey(at);
    from = new Date(at.getFullYear(), at.getMonth(), at.getDate()).getTime();
    to = new Date(at.getFullYear(), at.getMonth(), at.getDate() + 1).getTime();
    return key;
  };
}

// A key names a calendar day, not a moment: it is written as that day at noon in universal time by
// formatters that work in universal time, so that one formatter per form serves whatever the
// local zone is or becomes. (Making a formatter takes milliseconds in WebKit; the page writes a
// dozen dates each time it is drawn.)
const formatters = new Map<string, Intl.DateTimeFormat>();

function format(form: string, options: Intl.DateTimeFormatOptions, key: string): string {
  let made = formatters.get(form);
  if (!made) formatters.set(form, (made = new Intl.DateTimeFormat('en-US', { ...options, timeZone: 'UTC' })));
  const [y, m, d] = key.split('-').map(Number);
  const at = new Date(0);
  at.setUTCFullYear(y, m - 1, d);
  at.setUTCHours(12);
  return made.format(at);
}

/** "Jan 5, 2025" */
export const formatDay = (key: string) => format('day', { month: 'short', day: 'numeric', year: 'numeric' }, key);
/** "Jan 2025" */
export const formatMonth = (key: string) => format('month', { month: 'short', year: 'numeric' }, `${key.slice(0, 7)}-01`);
/** "January 2025" */
export const formatLongMonth = (key: string) => format('long month', { month: 'long', year: 'numeric' }, `${key.slice(0, 7)}-01`);
/** "1/5/2025" */
export const formatNumericDay = (key: string) => format('numeric day', { month: 'numeric', day: 'numeric', year: 'numeric' }, key);
