// The player's sessions as the goal tracker sees them, from the rows of the results route.
import { hasDate, localDates } from './dates';

export const RESULTS_BASE = '/api/hand-stats/results?variant=NLHE&min_players=2&min_stack=0&site=&table_size=&group_by=session';
export const SESSIONS_COUNT = 5000;

/** The results address, asking for that many sessions when a count is given. */
export const resultsAddress = (count?: number) => (count === undefined ? RESULTS_BASE : `${RESULTS_BASE}&sessions=${count}`);

export interface TrackerSession {
  /** The text of session_start. */
  id: string;
  /** Local calendar date of the start. */
  date: string;
  /** Seconds, from the session's first row. */
  duration: number;
  hands: number;
}

const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

/** A count the service gave: a finite number from 0 up to the largest exact integer, else missing (0). */
export const count = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) && v >= 0 && v <= Number.MAX_SAFE_INTEGER ? v : 0);

/**
 * One session per session_start, in the order of its first row; only rows with both times set
 * count. A time that falls on no calendar date (zero, negative, past the year 9999) counts as not
 * set: an end of 1e300 would otherwise make hours that add up to Infinity. A reply that is not a
 * list has no sessions.
 */
export function sessionsFromResults(rows: unknown): TrackerSession[] {
  if (!Array.isArray(rows)) return [];
  const byStart = new Map<number, TrackerSession>();
  const dateOf = localDates();
  for (const row of rows) {
    if (!isObject(row)) continue;
    const start = row.session_start;
    const end = row.session_end;
    if (!hasDate(start) || !hasDate(end)) continue;
    // The rows of a session share its start: its date is worked out once.
    let session = byStart.get(start);
    if (!session) {
      session = { id: String(start), date: dateOf(start)!, duration: Math.max(0, end - start), hands: 0 };
      byStart.set(start, session);
    }
    session.hands += count(row.hands);
  }
  return [...byStart.values()];
}

/** The one currency that the rows' results are in (its code); null with none or several. */
export function resultsCurrency(rows: unknown): string | null {
  if (!Array.isArray(rows)) return null;
  let currency: string | null = null;
  for (const row of rows) {
    if (!isObject(row) || typeof row.currency !== 'string' || row.currency.trim() === '') continue;
    const code = row.currency.trim().toUpperCase();
    if (currency === null) currency = code;
    else if (currency !== code) return null;
  }
  return currency;
}

/** Hands per date, leaving one date out (the best earlier day for the record notice). */
export function bestDayBefore(sessions: TrackerSession[], today: string): number {
  const perDate = new Map<string, number>();
  for (const s of sessions) if (s.date !== today) perDate.set(s.date, (perDate.get(s.date) ?? 0) + s.hands);
  let best = 0;
  for (const total of perDate.values()) best = Math.max(best, total);
  return best;
}
