// What the goal tracker shows, computed from the sessions and the settings at a given moment.
import { addDays, dateKey, dateOf, mondayOf, monthOf, weekdayOf, yearOf } from '../../lib/goals/dates';
import type { TrackerSession } from '../../lib/goals/sessions';
import { blockSize, theoreticalValue, type Challenge, type TrackerSettings } from '../../lib/goals/settings';

export const MAX_BLOCKS_DRAWN = 100;
const STREAK_DAYS = 366;

export interface Volume {
  hands: number;
  hours: number;
}

export interface Blocks {
  /** Blocks drawn (at most MAX_BLOCKS_DRAWN). */
  drawn: number;
  filled: number;
  /** Blocks the goal and the day's hands ask for, drawn or not. */
  total: number;
}

export interface Record_ {
  value: number;
  /** The date (a day, a week's Monday, or a month's first seven characters). */
  key: string;
  /** Whether the player holds it right now. */
  current: boolean;
}

export interface ChallengeView {
  challenge: Challenge;
  current: number;
  progress: number;
  status: 'upcoming' | 'ended' | 'active';
}

export interface CalendarDay {
  date: string;
  hands: number;
  hours: number;
  percent: number;
  off: boolean;
}

export interface CalendarMonth {
  /** yyyy-mm */
  month: string;
  daysInMonth: number;
  days: CalendarDay[];
}

export interface TrackerView {
  today: Volume & { value: number };
  week: Volume & { value: number };
  month: Volume & { value: number };
  year: Volume;
  dailyGoal: number;
  dailyProgress: number;
  blocks: Blocks;
  streak: number;
  records: {
    bestDay: Record_ | null;
    bestWeek: Record_ | null;
    bestMonth: Record_ | null;
    bestSession: (Record_ & { id: string }) | null;
    longestStreak: Record_ | null;
  };
  challenges: ChallengeView[];
  calendar: CalendarMonth[];
}

export const progress = (current: number, goal: number) => (goal > 0 ? Math.min(100, (current / goal) * 100) : 0);

const hoursOf = (s: TrackerSession) => s.duration / 3600;

function volume(sessions: TrackerSession[], keep: (s: TrackerSession) => boolean): Volume {
  let hands = 0;
  let hours = 0;
  for (const s of sessions) {
    if (!keep(s)) continue;
    hands += s.hands;
    hours += hoursOf(s);
  }
  return { hands, hours };
}

/** The daily blocks: ceil(goal / size) to reach the goal, one more than the filled ones at least. */
export function dailyBlocks(todayHands: number, goal: number, size: number): Blocks {
  const toGoal = goal > 0 ? Math.ceil(goal / size) : 0;
  const filled = Math.floor(todayHands / size);
  const total = Math.max(toGoal, filled + 1);
  const drawn = Math.min(total, MAX_BLOCKS_DRAWN);
  return { drawn, filled: Math.min(filled, drawn), total };
}

const active = (settings: TrackerSettings, date: string) => settings.hearth_schedule[weekdayOf(date)] === true;

/** Met active days in a row, from today back; days off are skipped, an active day below the goal ends it. */
export function currentStreak(perDay: Map<string, number>, settings: TrackerSettings, today: string): number {
  const goal = settings.daily_goal_hands;
  if (goal <= 0) return 0;
  let streak = 0;
  let day = today;
  for (let i = 0; i < STREAK_DAYS; i += 1, day = addDays(day, -1)) {
    if (!active(settings, day)) continue;
    if ((perDay.get(day) ?? 0) >= goal) streak += 1;
    else break;
  }
  return streak;
}

/** The longest run of met active days from the first session's date to today, and the day it reached that length. */
export function longestStreak(perDay: Map<string, number>, settings: TrackerSettings, today: string): { length: number; date: string } | null {
  const goal = settings.daily_goal_hands;
  if (goal <= 0 || perDay.size === 0) return null;
  let first = today;
  for (const date of perDay.keys()) if (date < first) first = date;
  let run = 0;
  let best: { length: number; date: string } | null = null;
  for (let day = first; day <= today; day = addDays(day, 1)) {
    if (!active(settings, day)) continue;
    run = (perDay.get(day) ?? 0) >= goal ? run + 1 : 0;
    if (run > 0 && (!best || run >= best.length)) best = { length: run, date: day };
  }
  return best;
}

/** The largest positive total of a key; on equal totals the later key wins. */
function bestOf(totals: Map<string, number>): { key: string; value: number } | null {
  let best: { key: string; value: number } | null = null;
  for (const [key, value] of totals) {
    if (value <= 0) continue;
    if (!best || value > best.value || (value === best.value && key > best.key)) best = { key, value };
  }
  return best;
}

/** The hands of each date regrouped by a key of the date (its week, its month): once per date, not per session. */
function sumBy(perDay: Map<string, number>, keyOf: (date: string) => string): Map<string, number> {
  const totals = new Map<string, number>();
  for (const [date, hands] of perDay) {
    const key = keyOf(date);
    totals.set(key, (totals.get(key) ?? 0) + hands);
  }
  return totals;
}

export function challengeView(challenge: Challenge, sessions: TrackerSession[], today: string): ChallengeView {
  const { startDate, endDate } = challenge;
  const inside = volume(sessions, (s) => (!startDate || s.date >= startDate) && (!endDate || s.date <= endDate));
  const current = challenge.type === 'hours' ? inside.hours : inside.hands;
  const status = startDate && today < startDate ? 'upcoming' : endDate && today > endDate ? 'ended' : 'active';
  return { challenge, current, progress: progress(current, challenge.target), status };
}

/** Four months, newest first: from the first day of the month three months back up to today. */
export function calendar(sessions: TrackerSession[], settings: TrackerSettings, today: string): CalendarMonth[] {
  const perDay = new Map<string, Volume>();
  for (const s of sessions) {
    const v = perDay.get(s.date) ?? { hands: 0, hours: 0 };
    v.hands += s.hands;
    v.hours += hoursOf(s);
    perDay.set(s.date, v);
  }
  const now = dateOf(today);
  const months: CalendarMonth[] = [];
  for (let back = 0; back < 4; back += 1) {
    const first = new Date(now.getFullYear(), now.getMonth() - back, 1, 12);
    const daysInMonth = new Date(first.getFullYear(), first.getMonth() + 1, 0, 12).getDate();
    const days: CalendarDay[] = [];
    for (let d = 1; d <= daysInMonth; d += 1) {
      const date = dateKey(new Date(first.getFullYear(), first.getMonth(), d, 12));
      if (date > today) break;
      const v = perDay.get(date) ?? { hands: 0, hours: 0 };
      days.push({ date, ...v, percent: progress(v.hands, settings.daily_goal_hands), off: !active(settings, date) });
    }
    months.push({ month: monthOf(dateKey(first)), daysInMonth, days });
  }
  return months;
}

export function trackerView(sessions: TrackerSession[], settings: TrackerSettings, now: Date): TrackerView {
  const today = dateKey(now);
  const week = mondayOf(today);
  const valued = (v: Volume) => ({ ...v, value: theoreticalValue(settings, v.hands, v.hours) });
  const weekEnd = addDays(week, 6);
  const todayVolume = volume(sessions, (s) => s.date === today);
  const perDay = new Map<string, number>();
  for (const s of sessions) perDay.set(s.date, (perDay.get(s.date) ?? 0) + s.hands);
  const streak = currentStreak(perDay, settings, today);
  const goal = settings.daily_goal_hands;

  const bestDay = bestOf(perDay);
  const bestWeek = bestOf(sumBy(perDay, mondayOf));
  const bestMonth = bestOf(sumBy(perDay, monthOf));
  let bestSession: TrackerSession | null = null;
  for (const s of sessions) if (!bestSession || s.hands > bestSession.hands) bestSession = s;
  const longest = longestStreak(perDay, settings, today);

  return {
    today: valued(todayVolume),
    week: valued(volume(sessions, (s) => s.date >= week && s.date <= weekEnd)),
    month: valued(volume(sessions, (s) => monthOf(s.date) === monthOf(today))),
    year: volume(sessions, (s) => yearOf(s.date) === yearOf(today)),
    dailyGoal: goal,
    dailyProgress: progress(todayVolume.hands, goal),
    blocks: dailyBlocks(todayVolume.hands, goal, blockSize(settings)),
    streak,
    records: {
      bestDay: bestDay && { value: bestDay.value, key: bestDay.key, current: bestDay.key === today },
      bestWeek: bestWeek && { value: bestWeek.value, key: bestWeek.key, current: bestWeek.key === week },
      bestMonth: bestMonth && { value: bestMonth.value, key: bestMonth.key, current: bestMonth.key === monthOf(today) },
      bestSession: bestSession && { value: bestSession.hands, key: bestSession.date, id: bestSession.id, current: bestSession.date === today },
      longestStreak: longest && { value: longest.length, key: longest.date, current: streak > 0 && longest.length === streak },
    },
    challenges: settings.challenges.map((c) => challengeView(c, sessions, today)),
    calendar: calendar(sessions, settings, today),
  };
}
