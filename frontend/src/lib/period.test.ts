import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { isWholeDate, parsePeriod, periodDisplay, periodRange, periodRangeText, periodText, typedRange, type Period } from './period';

it.each<[unknown, Period]>([
  ['', { kind: 'all' }],
  ['today', { kind: 'today' }],
  ['yesterday', { kind: 'yesterday' }],
  ['last-7-days', { kind: 'last', n: 7, unit: 'days' }],
  ['last-1-years', { kind: 'last', n: 1, unit: 'years' }],
  ['2024-03-05_2024-04-01', { kind: 'range', from: '2024-03-05', to: '2024-04-01' }],
  ['2024-03-05_2024-03-05', { kind: 'range', from: '2024-03-05', to: '2024-03-05' }],
  ['last-0-days', { kind: 'all' }],
  ['last-3-fortnights', { kind: 'all' }],
  ['2024-04-01_2024-03-05', { kind: 'all' }],
  ['2024-02-30_2024-03-05', { kind: 'all' }],
  // A year still being typed was never a date the player chose.
  ['0202-12-01_2026-12-02', { kind: 'all' }],
  ['Today', { kind: 'all' }],
  [42, { kind: 'all' }],
  [null, { kind: 'all' }],
])('%j reads as %j and writes back unchanged', (stored, period) => {
  expect(parsePeriod(stored)).toEqual(period);
  if (period.kind !== 'all') expect(periodText(period)).toBe(stored);
});

describe('dates as the player types them', () => {
  it.each<[string, boolean]>([
    ['2026-12-15', true],
    ['1000-01-01', true],
    ['2024-02-29', true],
    ['2023-02-29', false],
    ['2026-13-01', false],
    ['0002-12-01', false],
    ['0020-12-01', false],
    ['0202-12-01', false],
    ['202-12-01', false],
    ['20261-12-01', false],
    ['2026-12-1', false],
    ['', false],
  ])('%j is a whole date: %s', (text, whole) => {
    expect(isWholeDate(text)).toBe(whole);
  });

  it.each<[string | null, string | null, ReturnType<typeof typedRange>]>([
    ['2026-12-01', '2026-12-09', { kind: 'range', from: '2026-12-01', to: '2026-12-09' }],
    ['2026-12-09', '2026-12-09', { kind: 'range', from: '2026-12-09', to: '2026-12-09' }],
    ['2026-12-15', '2026-12-09', 'inverted'],
    ['2026-12-01', null, 'missing'],
    [null, '2026-12-09', 'missing'],
    ['0202-12-01', '2026-12-02', 'missing'],
  ])('From %j and To %j make %j', (from, to, made) => {
    expect(typedRange(from, to)).toEqual(made);
  });
});

describe('display and range, in Paris time', () => {
  const previousTz = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = 'Europe/Paris';
  });
  afterAll(() => {
    process.env.TZ = previousTz;
  });
  // Friday 15 March 2024, 10:30 in Paris (09:30 UTC).
  const now = () => new Date(Date.UTC(2024, 2, 15, 9, 30, 0));
  const utc = (y: number, m: number, d: number, h = 0, min = 0) => Date.UTC(y, m - 1, d, h, min) / 1000;

  it.each<[Period, string, string]>([
    [{ kind: 'all' }, 'All time', ''],
    [{ kind: 'today' }, 'Today', `${utc(2024, 3, 14, 23)}-4102444799`],
    [{ kind: 'yesterday' }, 'Yesterday', `${utc(2024, 3, 13, 23)}-${utc(2024, 3, 14, 23) - 1}`],
    [{ kind: 'last', n: 1, unit: 'weeks' }, 'Last week', `${utc(2024, 3, 8, 9, 30)}-4102444799`],
    [{ kind: 'last', n: 1, unit: 'years' }, 'Last year', `${utc(2023, 3, 15, 9, 30)}-4102444799`],
    [{ kind: 'last', n: 7, unit: 'days' }, 'Last 7 days', `${utc(2024, 3, 8, 9, 30)}-4102444799`],
    [{ kind: 'last', n: 12, unit: 'hours' }, 'Last 12 hours', `${utc(2024, 3, 14, 21, 30)}-4102444799`],
    // a month back from the 15th; daylight saving starts on 31 March: local days stay local
    [{ kind: 'last', n: 3, unit: 'months' }, 'Last 3 months', `${utc(2023, 12, 15, 9, 30)}-4102444799`],
    [{ kind: 'range', from: '2024-03-05', to: '2024-03-05' }, '5 Mar 24', `${utc(2024, 3, 4, 23)}-${utc(2024, 3, 5, 23) - 1}`],
    [{ kind: 'range', from: '2024-03-30', to: '2024-04-01' }, '30 Mar 24 – 1 Apr 24', `${utc(2024, 3, 29, 23)}-${utc(2024, 4, 1, 22) - 1}`],
    [{ kind: 'range', from: '2009-09-01', to: '2009-09-02' }, '1 Sep 09 – 2 Sep 09', `${utc(2009, 8, 31, 22)}-${utc(2009, 9, 2, 22) - 1}`],
    // a start before 1970 sends 0
    [{ kind: 'last', n: 80, unit: 'years' }, 'Last 80 years', '0-4102444799'],
    [{ kind: 'last', n: 1e12, unit: 'years' }, 'Last 1000000000000 years', '0-4102444799'],
    [{ kind: 'range', from: '1960-01-01', to: '1960-01-02' }, '1 Jan 60 – 2 Jan 60', '0-0'],
  ])('%j reads "%s" and sends "%s"', (period, display, range) => {
    expect(periodDisplay(period)).toBe(display);
    expect(periodRangeText(period, now())).toBe(range);
  });

  it('keeps a month back on the last day of a shorter month', () => {
    const endOfMarch = new Date(2024, 2, 31, 12, 0, 0);
    expect(periodRange({ kind: 'last', n: 1, unit: 'months' }, endOfMarch)?.from).toBe(new Date(2024, 1, 29, 12, 0, 0).getTime() / 1000);
  });
});
