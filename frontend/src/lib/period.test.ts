import { expect, it } from 'vitest';
import { parsePeriod, periodText, type Period } from './period';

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
  ['Today', { kind: 'all' }],
  [42, { kind: 'all' }],
  [null, { kind: 'all' }],
])('%j reads as %j and writes back unchanged', (stored, period) => {
  expect(parsePeriod(stored)).toEqual(period);
  if (period.kind !== 'all') expect(periodText(period)).toBe(stored);
});
