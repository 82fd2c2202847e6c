// Local calendar dates as "yyyy-mm-dd" keys. Days are stepped by the calendar (never by 86,400 s),
// so a day of 23 or 25 hours is still one day.
const pad = (n: number, width = 2) => String(n).padStart(width, '0');

export const dateKey = (d: Date) => `${pad(d.getFullYear(), 4)}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

/** Local noon of a key's day (noon keeps clear of daylight-saving changes). */
export function dateOf(key: string): Date {
  const [y, m, d] = key.split('-').map(Number);
  return new Date(y, m - 1, d, 12);
}

export const addDays = (key: string, days: number) => {
  const d = dateOf(key);
  return dateKey(new Date(d.getFullYear(), d.getMonth(), d.getDate() + days, 12));
};

/** The Monday that starts the week of a date. */
export const mondayOf = (key: string) => addDays(key, -((dateOf(key).getDay() + 6) % 7));

export const monthOf = (key: string) => key.slice(0, 7);
export const yearOf = (key: string) => key.slice(0, 4);

/** Monday 0 … Sunday 6. */
export const weekdayOf = (key: string) => (dateOf(key).getDay() + 6) % 7;

/** The earliest start a session may have: a day walk never starts before 1970. */
export const FIRST_SECOND = 0;
/** Starts from the year 10000 on have no four-digit date. */
export const LAST_SECOND = 253402300800;

/** The local date of a UNIX time, or null when it has none that a key can hold. */
export function dateOfSeconds(seconds: number): string | null {
  if (!Number.isFinite(seconds) || seconds <= FIRST_SECOND || seconds >= LAST_SECOND) return null;
  return dateKey(new Date(seconds * 1000));
}

// Formatters are made per call: the zone they read is the one in force when they format.
const format = (options: Intl.DateTimeFormatOptions, d: Date) => new Intl.DateTimeFormat('en-US', options).format(d);

/** "Jan 5, 2025" */
export const formatDay = (key: string) => format({ month: 'short', day: 'numeric', year: 'numeric' }, dateOf(key));
/** "Jan 2025" */
export const formatMonth = (key: string) => format({ month: 'short', year: 'numeric' }, dateOf(`${key.slice(0, 7)}-01`));
/** "January 2025" */
export const formatLongMonth = (key: string) => format({ month: 'long', year: 'numeric' }, dateOf(`${key.slice(0, 7)}-01`));
/** "1/5/2025" */
export const formatNumericDay = (key: string) => format({ month: 'numeric', day: 'numeric', year: 'numeric' }, dateOf(key));
