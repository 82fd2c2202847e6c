// The goal tracker's figures in Paris time, with a fixed "now".
process.env.TZ = 'Europe/Paris';

import { describe, expect, it } from 'vitest';
import {
  addDays,
  dateKey,
  dateOfSeconds,
  formatDay,
  formatLongMonth,
  formatMonth,
  formatNumericDay,
  localDates,
  mondayOf,
  weekdayOf,
} from '../../lib/goals/dates';
import { goalNotice } from '../../lib/goals/goalNotice';
import { bestDayBefore, sessionsFromResults, type TrackerSession } from '../../lib/goals/sessions';
import { blockSize, DEFAULT_SETTINGS, defaultSettings, normaliseSettings, type TrackerSettings } from '../../lib/goals/settings';
import { currentStreak, dailyBlocks, longestStreak, MAX_BLOCKS_DRAWN, trackerView } from './tracker';

const settingsWith = (change: Partial<TrackerSettings>): TrackerSettings => ({ ...defaultSettings(), ...change });
/** Local noon of a date. */
const noon = (key: string) => new Date(`${key}T12:00:00`);
/** A session starting at a local time, of some hands and minutes. */
const at = (local: string, hands: number, minutes = 60): TrackerSession => {
  const start = new Date(local).getTime() / 1000;
  return sessionsFromResults([{ session_start: start, session_end: start + minutes * 60, hands }])[0];
};
const perDay = (entries: Array<[string, number]>) => new Map(entries);

describe('local dates', () => {
  it('steps days by the calendar across the changes of clock time', () => {
    // 30 March 2025 has 23 hours in Paris, 26 October 25.
    expect(addDays('2025-03-29', 1)).toBe('2025-03-30');
    expect(addDays('2025-03-30', 1)).toBe('2025-03-31');
    expect(addDays('2025-10-26', 1)).toBe('2025-10-27');
    expect(addDays('2025-10-27', -1)).toBe('2025-10-26');
    expect(addDays('2024-12-31', 1)).toBe('2025-01-01');
    expect(mondayOf('2025-03-30')).toBe('2025-03-24');
    expect(mondayOf('2025-03-31')).toBe('2025-03-31');
    expect(mondayOf('2025-01-01')).toBe('2024-12-30');
    expect(addDays('0099-12-31', 1)).toBe('0100-01-01');
    expect(addDays('2024-02-28', 1)).toBe('2024-02-29');
    expect(addDays('2025-03-05', -400)).toBe('2024-01-30');
    expect(['1969-12-29', '1970-01-01', '2025-03-30', '2025-03-31'].map(weekdayOf)).toEqual([0, 3, 6, 0]);
  });

  it('dates times one after the other as each alone, across the changes of clock time', () => {
    const times = [
      Date.UTC(2025, 2, 29, 22, 59, 59) / 1000, // 23:59:59 in Paris
      Date.UTC(2025, 2, 29, 23) / 1000, // midnight: 30 March, a day of 23 hours
      Date.UTC(2025, 2, 30, 21, 59) / 1000,
      Date.UTC(2025, 2, 30, 22) / 1000, // midnight again, in summer time
      Date.UTC(2025, 9, 25, 22) / 1000, // 26 October, a day of 25 hours
      Date.UTC(2025, 9, 26, 22, 59) / 1000,
      Date.UTC(2025, 9, 26, 23) / 1000,
      Date.UTC(2025, 2, 29, 23, 30) / 1000, // back to an earlier day
      0,
    ];
    const dateOf = localDates();
    expect(times.map(dateOf)).toEqual(times.map(dateOfSeconds));
    expect(times.map(dateOf).slice(0, 7)).toEqual(['2025-03-29', '2025-03-30', '2025-03-30', '2025-03-31', '2025-10-26', '2025-10-26', '2025-10-27']);
  });

  it('writes dates in their en-US forms with one formatter per form, however many it writes', () => {
    // Making a formatter takes milliseconds in WebKit, and the page writes a dozen dates a drawing.
    const Original = Intl.DateTimeFormat;
    let made = 0;
    Intl.DateTimeFormat = class extends Original {
      constructor(...args: ConstructorParameters<typeof Original>) {
        super(...args);
        made += 1;
      }
    } as typeof Intl.DateTimeFormat;
    try {
      const days = Array.from({ length: 50 }, (_, i) => addDays('2024-12-20', i));
      const written = days.map((day) => [formatDay(day), formatMonth(day), formatLongMonth(day), formatNumericDay(day)]);
      expect(written[0]).toEqual(['Dec 20, 2024', 'Dec 2024', 'December 2024', '12/20/2024']);
      expect(written[12]).toEqual(['Jan 1, 2025', 'Jan 2025', 'January 2025', '1/1/2025']);
      expect(formatDay('2025-03-30')).toBe('Mar 30, 2025');
      expect(formatDay('2025-10-26')).toBe('Oct 26, 2025');
      expect(made).toBeLessThanOrEqual(4);
    } finally {
      Intl.DateTimeFormat = Original;
    }
  });

  it('dates a session by its local start and refuses times without a date', () => {
    // 23:30 UTC on 29 March is already 30 March in Paris.
    expect(dateOfSeconds(Date.UTC(2025, 2, 29, 23, 30) / 1000)).toBe('2025-03-30');
    for (const bad of [0, -5, Number.NaN, Number.POSITIVE_INFINITY, 1e20, 253402300800]) expect(dateOfSeconds(bad)).toBeNull();
  });
});

describe('sessions from the results route', () => {
  it('groups rows by start in the order of their first rows and takes the first row’s duration', () => {
    const rows = [
      { session_start: 2000, session_end: 5600, hands: 10 },
      { session_start: 1000, session_end: 1600, hands: 5 },
      { session_start: 2000, session_end: 9999, hands: 7 },
    ];
    expect(sessionsFromResults(rows)).toEqual([
      { id: '2000', date: dateOfSeconds(2000), duration: 3600, hands: 17 },
      { id: '1000', date: dateOfSeconds(1000), duration: 600, hands: 5 },
    ]);
  });

  it('reads bad replies as missing members, never as a failure', () => {
    expect(sessionsFromResults({ rows: [] })).toEqual([]);
    expect(sessionsFromResults('text')).toEqual([]);
    const rows = [
      null,
      'x',
      { session_start: 0, session_end: 10, hands: 5 },
      { session_start: 1e15, session_end: 1e15 + 10, hands: 5 },
      { session_start: '1000', session_end: 2000, hands: 5 },
      { session_start: 1000, hands: 5 },
      { session_start: 3000, session_end: 2000, hands: -4 },
      { session_start: 3000, session_end: 4000, hands: 1e300 },
      { session_start: 3000, session_end: 4000, hands: '9' },
      { session_start: 3000, session_end: 4000, hands: 2 },
    ];
    expect(sessionsFromResults(rows)).toEqual([{ id: '3000', date: dateOfSeconds(3000), duration: 0, hands: 2 }]);
  });

  it.each([1e300, -1e300, -5, 253402300800, Number.NaN, Number.POSITIVE_INFINITY])('takes a row ending at %s as one without an end', (end) => {
    const rows = [
      { session_start: 1000, session_end: end, hands: 7 },
      { session_start: 2000, session_end: end, hands: 9 },
      { session_start: 3000, session_end: 6600, hands: 2 },
    ];
    const sessions = sessionsFromResults(rows);
    expect(sessions).toEqual([{ id: '3000', date: dateOfSeconds(3000), duration: 3600, hands: 2 }]);
    expect(
      trackerView(sessions, settingsWith({ theoretical_value: { mode: 'per_hour', valuePerHand: 0, valuePerHour: 0 } }), noon('1970-01-01')).today,
    ).toEqual({
      hands: 2,
      hours: 1,
      value: 0,
    });
  });

  it('takes the best earlier day without today', () => {
    const sessions = [at('2025-03-10T10:00', 900), at('2025-03-10T20:00', 600), at('2025-03-11T10:00', 1400), at('2025-03-12T10:00', 5000)];
    expect(bestDayBefore(sessions, '2025-03-12')).toBe(1500);
    expect(bestDayBefore([], '2025-03-12')).toBe(0);
  });
});

describe('normalising stored settings', () => {
  it.each([
    ['not an object', 'text', DEFAULT_SETTINGS],
    ['an array', [1, 2], DEFAULT_SETTINGS],
    ['null', null, DEFAULT_SETTINGS],
    [
      'partial nested records overlaid field by field',
      { daily_goal_hands: 3000, theoretical_value: { mode: 'per_hour' }, micro_goal_size: { value: 250 } },
      {
        ...DEFAULT_SETTINGS,
        daily_goal_hands: 3000,
        theoretical_value: { mode: 'per_hour', valuePerHand: 0.05, valuePerHour: 50 },
        micro_goal_size: { type: 'hands', value: 250 },
      },
    ],
    ['a schedule of six days', { hearth_schedule: [true, true, true, true, true, true] }, DEFAULT_SETTINGS],
    ['hours per block null', { micro_goal_size_hours: null }, DEFAULT_SETTINGS],
    ['challenges not a list', { challenges: { id: 'x' } }, DEFAULT_SETTINGS],
    [
      'fields of wrong types',
      { daily_goal_hands: '5000', weekly_goal_hands: -3, monthly_goal_hours: Number.NaN, theoretical_value: { mode: 'x', valuePerHand: '1' } },
      DEFAULT_SETTINGS,
    ],
  ])('%s', (_, payload, expected) => {
    expect(normaliseSettings(payload)).toEqual(expected);
  });

  it('keeps what it can of each challenge and of the schedule', () => {
    const s = normaliseSettings({
      hearth_schedule: [false, true, 'x', true, true, true, true],
      challenges: [null, { name: 'Grind', type: 'hours', target: 200, startDate: '2025-01-01', endDate: 'soon' }, { id: 'a', target: -1 }],
    });
    expect(s.hearth_schedule).toEqual([false, true, true, true, true, true, true]);
    expect(s.challenges).toEqual([
      { id: 'challenge-1', name: 'Grind', type: 'hours', target: 200, startDate: '2025-01-01' },
      { id: 'a', name: '', type: 'hands', target: 0 },
    ]);
  });
});

describe('daily blocks', () => {
  it.each([
    // [micro goal size, goal, today's hands, size used, drawn, filled, total]
    [{ type: 'hands', value: 500 }, 2000, 1200, 500, 4, 2, 4],
    [{ type: 'hands', value: 500 }, 2000, 2600, 500, 6, 5, 6],
    [{ type: 'hands', value: 0 }, 2000, 1200, 500, 4, 2, 4],
    [{ type: 'hands', value: -5 }, 2000, 1200, 500, 4, 2, 4],
    [{ type: 'hands', value: 'x' }, 2000, 1200, 500, 4, 2, 4],
    [{ type: 'hands', value: 0.5 }, 2000, 1200, 500, 4, 2, 4],
    [{ type: 'minutes', value: 30 }, 2000, 1200, 500, 4, 2, 4],
    [{ type: 'hands', value: 500 }, 1e9, 1200, 500, MAX_BLOCKS_DRAWN, 2, 2_000_000],
    [{ type: 'hands', value: 1 }, 2000, 150, 1, MAX_BLOCKS_DRAWN, MAX_BLOCKS_DRAWN, 2000],
    [{ type: 'hands', value: 500 }, 0, 0, 500, 1, 0, 1],
  ])('size %o, goal %d, %d hands', (micro, goal, hands, size, drawn, filled, total) => {
    const settings = settingsWith({ micro_goal_size: micro as TrackerSettings['micro_goal_size'], daily_goal_hands: goal });
    expect(blockSize(normaliseSettings(settings))).toBe(size);
    expect(dailyBlocks(hands, goal, blockSize(normaliseSettings(settings)))).toEqual({ drawn, filled, total });
  });
});

describe('streaks', () => {
  // Monday to Friday active by default. 2025-03-28 is a Friday, 2025-03-31 a Monday (after the
  // spring change of clock time).
  const goal = settingsWith({ daily_goal_hands: 100 });

  it('skips days off, so a weekend between two met days keeps the streak', () => {
    const days = perDay([
      ['2025-03-26', 100],
      ['2025-03-27', 120],
      ['2025-03-28', 300],
      ['2025-03-31', 150],
    ]);
    expect(currentStreak(days, goal, '2025-03-31')).toBe(4);
    expect(longestStreak(days, goal, '2025-03-31')).toEqual({ length: 4, date: '2025-03-31' });
  });

  it('is 0 while today is active and below the goal, whatever came before', () => {
    const days = perDay([
      ['2025-03-27', 500],
      ['2025-03-28', 500],
      ['2025-03-31', 99],
    ]);
    expect(currentStreak(days, goal, '2025-03-31')).toBe(0);
    expect(longestStreak(days, goal, '2025-03-31')).toEqual({ length: 2, date: '2025-03-28' });
  });

  it('counts a met day off not at all, and a later run of equal length replaces an earlier one', () => {
    const days = perDay([
      ['2025-03-03', 100],
      ['2025-03-04', 100],
      ['2025-03-08', 900],
      ['2025-03-10', 100],
      ['2025-03-11', 100],
    ]);
    expect(longestStreak(days, goal, '2025-03-12')).toEqual({ length: 2, date: '2025-03-11' });
    expect(currentStreak(days, goal, '2025-03-12')).toBe(0);
    expect(currentStreak(days, goal, '2025-03-11')).toBe(2);
  });

  it('has no streak without a daily goal', () => {
    const days = perDay([['2025-03-31', 10]]);
    const none = settingsWith({ daily_goal_hands: 0 });
    expect(currentStreak(days, none, '2025-03-31')).toBe(0);
    expect(longestStreak(days, none, '2025-03-31')).toBeNull();
  });

  it('walks from a first session in 1970 without trouble', () => {
    const days = perDay([
      ['1970-01-02', 100],
      ['2025-03-31', 100],
    ]);
    expect(longestStreak(days, goal, '2025-03-31')).toEqual({ length: 1, date: '2025-03-31' });
  });
});

describe('the tracker view', () => {
  const now = new Date('2025-03-31T15:00:00');

  it('adds up today, the week, the month and the year with their values', () => {
    const sessions = [
      at('2025-03-31T09:00', 800, 90),
      at('2025-03-31T14:00', 400, 30),
      at('2025-03-30T10:00', 1000, 60),
      at('2025-03-03T10:00', 500, 60),
      at('2025-01-02T10:00', 100, 60),
      at('2024-12-31T10:00', 7000, 60),
    ];
    const view = trackerView(sessions, defaultSettings(), now);
    expect(view.today).toEqual({ hands: 1200, hours: 2, value: 60 });
    expect(view.week.hands).toBe(1200);
    expect(view.month).toEqual({ hands: 2700, hours: 4, value: 135 });
    expect(view.year).toEqual({ hands: 2800, hours: 5 });
    expect(view.dailyProgress).toBe(60);
    const perHour = trackerView(sessions, settingsWith({ theoretical_value: { mode: 'per_hour', valuePerHand: 0, valuePerHour: 50 } }), now);
    expect(perHour.today.value).toBe(100);
  });

  it('takes the later date of two best days, the first of two best sessions, and marks records held now', () => {
    const sessions = [at('2025-03-10T10:00', 2000), at('2025-03-31T10:00', 1500), at('2025-03-31T18:00', 500), at('2025-02-03T10:00', 2000)];
    const { records } = trackerView(sessions, defaultSettings(), now);
    expect(records.bestDay).toEqual({ value: 2000, key: '2025-03-31', current: true });
    expect(records.bestSession).toMatchObject({ value: 2000, key: '2025-03-10', current: false });
    expect(records.bestWeek).toEqual({ value: 2000, key: '2025-03-31', current: true });
    expect(records.bestMonth).toEqual({ value: 4000, key: '2025-03', current: true });
    expect(records.longestStreak).toEqual({ value: 1, key: '2025-03-31', current: true });
  });

  it('has no records without sessions', () => {
    const { records, streak } = trackerView([], defaultSettings(), now);
    expect(records).toEqual({ bestDay: null, bestWeek: null, bestMonth: null, bestSession: null, longestStreak: null });
    expect(streak).toBe(0);
  });

  it('counts a challenge inside its dates and says whether it is upcoming, ended or running', () => {
    const sessions = [at('2025-03-01T10:00', 100, 120), at('2025-03-15T10:00', 200, 60), at('2025-03-31T10:00', 300, 30)];
    const challenges = [
      { id: 'all', name: 'All', type: 'hands' as const, target: 1200 },
      { id: 'mid', name: 'Mid', type: 'hours' as const, target: 0, startDate: '2025-03-02', endDate: '2025-03-31' },
      { id: 'old', name: 'Old', type: 'hands' as const, target: 100, endDate: '2025-03-30' },
      { id: 'new', name: 'New', type: 'hands' as const, target: 100, startDate: '2025-04-01' },
    ];
    const view = trackerView(sessions, settingsWith({ challenges }), now).challenges;
    expect(view.map((c) => [c.challenge.id, c.current, c.progress, c.status])).toEqual([
      ['all', 600, 50, 'active'],
      ['mid', 1.5, 0, 'active'],
      ['old', 300, 100, 'ended'],
      ['new', 0, 0, 'upcoming'],
    ]);
  });

  it('lays out four months, newest first, up to today, with days off and the share of the goal', () => {
    const sessions = [at('2025-03-31T10:00', 1000), at('2025-01-04T10:00', 3000)];
    const months = trackerView(sessions, defaultSettings(), now).calendar;
    expect(months.map((m) => [m.month, m.daysInMonth, m.days.length])).toEqual([
      ['2025-03', 31, 31],
      ['2025-02', 28, 28],
      ['2025-01', 31, 31],
      ['2024-12', 31, 31],
    ]);
    expect(months[0].days[30]).toEqual({ date: '2025-03-31', hands: 1000, hours: 1, percent: 50, off: false });
    expect(months[2].days[3]).toMatchObject({ date: '2025-01-04', percent: 100, off: true });
    const midMonth = trackerView([], defaultSettings(), noon('2025-03-05')).calendar[0];
    expect(midMonth.days.map((d) => d.date)).toEqual(['2025-03-01', '2025-03-02', '2025-03-03', '2025-03-04', '2025-03-05']);
    expect(dateKey(noon('2025-03-05'))).toBe('2025-03-05');
  });
});

describe('goal notices', () => {
  const defaults = defaultSettings();

  it.each([
    // [previous, next, best earlier day, expected]
    [1900, 2600, 1500, 'Daily goal ✓ · 2,000 hands'],
    [1900, 2600, 2400, 'Record day · 2,600 hands'],
    [null, 2600, 0, null],
    [2600, 2600, 0, null],
    [2600, 2500, 0, null],
    [2100, 2600, 0, '2,500 hands today'],
    [2100, 2400, 0, null],
    [2501, 2600, 2500, null],
    [2500, 2600, 2500, 'Record day · 2,600 hands'],
    [2400, 2600, 2500, 'Record day · 2,600 hands'],
    [10, 499, 0, null],
    [10, 500, 0, '500 hands today'],
  ])('%s -> %s with a best day of %s', (previous, next, best, expected) => {
    expect(goalNotice(previous, next, defaults, best)).toBe(expected);
  });

  it('raises no goal notice without a goal, and no block notice for minute blocks or a size of 0', () => {
    expect(goalNotice(1900, 2100, settingsWith({ daily_goal_hands: 0 }), 0)).toBe('2,000 hands today');
    expect(goalNotice(0, 1, settingsWith({ daily_goal_hands: 1 }), 0)).toBe('Daily goal ✓ · 1 hand');
    expect(goalNotice(1900, 2100, settingsWith({ daily_goal_hands: 0, micro_goal_size: { type: 'minutes', value: 30 } }), 0)).toBeNull();
    expect(goalNotice(1900, 2100, settingsWith({ daily_goal_hands: 0, micro_goal_size: { type: 'hands', value: 0 } }), 0)).toBeNull();
  });
});
