import { describe, expect, it } from 'vitest';
import { isCompactWindow, topBarColumns } from './TitleBar';

describe('the page bar', () => {
  it.each([
    [true, 'start', false, 'minmax(0,1fr) minmax(0,auto)'],
    [true, 'center', false, 'minmax(max-content,1fr) minmax(0,auto) minmax(max-content,1fr)'],
    [false, 'center', false, '1fr auto 1fr'],
    [false, 'start', true, 'minmax(0,1fr) auto'],
    [true, 'start', true, null],
    [true, 'center', true, null],
  ] as const)('centre %s aligned %s, compact %s: %s', (center, align, compact, columns) => {
    expect(topBarColumns(center, align, compact)).toBe(columns);
  });

  it.each([
    [599, 900, true],
    [600, 900, false],
    [899, 520, true],
    [899, 521, false],
    [900, 520, false],
    [1280, 400, false],
  ])('a window of %i x %i is compact: %s', (width, height, compact) => expect(isCompactWindow(width, height)).toBe(compact));
});
