// When a hand was played, read and written one way wherever it shows (the list's Date column, the
// hand dialog's header): the service writes its times in UTC without a zone, and the player reads
// them in local time.
import { MONTHS } from '../../lib/period';

const DATE_TIME = /^(\d{4})[-/](\d{2})[-/](\d{2})[ T](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3})\d*)?)?(\s*(?:Z|[+-]\d{2}:?\d{2}))?/i;
const DATE_ONLY = /^(\d{4})[-/](\d{2})[-/](\d{2})(?![ T]?\d)/;

const valid = (date: Date) => (Number.isNaN(date.getTime()) ? null : date);

/** A date and time without a zone is UTC; one with a zone is that instant; any other text goes to the platform's parser. */
export function readHandTime(text: string): Date | null {
  const match = DATE_TIME.exec(text);
  if (!match) return valid(new Date(text));
  const [, year, month, day, hour, minute, second = '00', millis = '0', zone] = match;
  if (Number(month) < 1 || Number(month) > 12 || Number(day) < 1 || Number(day) > 31 || Number(hour) > 23 || Number(minute) > 59 || Number(second) > 59) {
    return null;
  }
  if (zone === undefined) {
    return valid(new Date(Date.UTC(Number(year), Number(month) - 1, Number(day), Number(hour), Number(minute), Number(second), Number(millis.padEnd(3, '0')))));
  }
  const offset = zone
    .trim()
    .toUpperCase()
    .replace(/^([+-]\d{2})(\d{2})$/, '$1:$2');
  return valid(new Date(`${year}-${month}-${day}T${hour}:${minute}:${second}.${millis.padEnd(3, '0')}${offset}`));
}

// Making a formatter costs far more than using one: one per locale and form, for every row. A
// formatter keeps the time zone it was made in, so it is kept for one offset from UTC: the time it
// writes depends on nothing else, and a zone changed meanwhile (as tests do) gets formatters of its own.
const formatters = new Map<string, Intl.DateTimeFormat>();
function formatter(locale: string | undefined, form: 'clock' | 'thisYear' | 'older', date: Date): Intl.DateTimeFormat {
  const key = `${locale ?? ''}|${form}|${date.getTimezoneOffset()}`;
  let made = formatters.get(key);
  if (!made) {
    const clock: Intl.DateTimeFormatOptions = { hour: '2-digit', minute: '2-digit' };
    const options: Intl.DateTimeFormatOptions =
      form === 'clock' ? clock : form === 'thisYear' ? { day: '2-digit', month: '2-digit', ...clock } : { day: '2-digit', month: '2-digit', year: 'numeric' };
    formatters.set(key, (made = new Intl.DateTimeFormat(locale, options)));
  }
  return made;
}

/** The list's cell: this year's hands with day, month and time; older ones with the full year. */
export function dateCell(text: string | undefined, now: Date, locale?: string): string {
  const date = text === undefined ? null : readHandTime(text);
  if (!date) return '—';
  return formatter(locale, date.getFullYear() === now.getFullYear() ? 'thisYear' : 'older', date).format(date);
}

/**
 * The dialog's header: "5 Mar 2024, 15:07" (the time as the list writes it, in the player's local
 * time) for a date and time, "5 Mar 2024" for a date alone; any other text as it is.
 */
export function headerTime(text: string, locale?: string): string {
  const day = DATE_ONLY.exec(text);
  if (day) {
    const month = MONTHS[Number(day[2]) - 1];
    return month ? `${Number(day[3])} ${month} ${day[1]}` : text;
  }
  if (!DATE_TIME.test(text)) return text;
  const date = readHandTime(text);
  if (!date) return text;
  return `${date.getDate()} ${MONTHS[date.getMonth()]} ${date.getFullYear()}, ${formatter(locale, 'clock', date).format(date)}`;
}
