import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { dateCell, headerTime, readHandTime } from './handTime';

// A machine off UTC, where a time read or written in the wrong zone shows.
let previous: string | undefined;
beforeEach(() => {
  previous = process.env.TZ;
  process.env.TZ = 'Europe/Paris';
});
afterEach(() => {
  process.env.TZ = previous;
});

describe("a hand's time", () => {
  it.each<[string, string | null]>([
    ['2026-12-18 01:45:00', '2026-12-18T01:45:00.000Z'],
    ['2026-12-18T01:45:00', '2026-12-18T01:45:00.000Z'],
    ['2026-12-18T01:45', '2026-12-18T01:45:00.000Z'],
    ['2026/12/18 01:45:10.250', '2026-12-18T01:45:10.250Z'],
    ['2026-12-18T01:45:00Z', '2026-12-18T01:45:00.000Z'],
    ['2026-12-18T02:45:00+01:00', '2026-12-18T01:45:00.000Z'],
    ['2026-12-18 02:45:00 +0100', '2026-12-18T01:45:00.000Z'],
    ['2026-13-18 01:45:00', null],
    ['yesterday', null],
  ])('%j is the instant %j: a time without a zone is UTC', (text, instant) => {
    expect(readHandTime(text)?.toISOString() ?? null).toBe(instant);
  });

  it('reads the same in the list and in the dialog header, in local time', () => {
    const now = new Date(2026, 11, 20);
    for (const [text, list, header] of [
      ['2026-12-18 01:45:00', '18/12, 02:45', '18 Dec 2026, 02:45'],
      ['2026-12-18T01:45:00', '18/12, 02:45', '18 Dec 2026, 02:45'],
      ['2026-06-30 22:30:00', '01/07, 00:30', '1 Jul 2026, 00:30'],
    ]) {
      expect([dateCell(text, now, 'en-GB'), headerTime(text, 'en-GB')]).toEqual([list, header]);
    }
    // The player's own way of writing a time, in both.
    expect([dateCell('2026-12-18 01:45:00', now, 'en-US'), headerTime('2026-12-18 01:45:00', 'en-US')]).toEqual(['12/18, 02:45 AM', '18 Dec 2026, 02:45 AM']);
  });

  it.each<[string | undefined, string]>([
    ['2022-03-05 14:07:00', '05/03/2022'],
    ['2025-12-31T23:30:00Z', '01/01, 00:30'],
    ['yesterday', '—'],
    [undefined, '—'],
  ])('the list shows %j as %j', (text, shown) => {
    expect(dateCell(text, new Date(2026, 5, 1), 'en-GB')).toBe(shown);
  });

  it.each([
    ['2024-03-05', '5 Mar 2024'],
    ['2024-03-05 later', '5 Mar 2024'],
    ['2024-13-05', '2024-13-05'],
    ['2024-13-05 10:00', '2024-13-05 10:00'],
    ['yesterday', 'yesterday'],
  ])('the header shows %j as %j', (text, shown) => expect(headerTime(text, 'en-GB')).toBe(shown));
});
