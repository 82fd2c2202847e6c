import { describe, expect, it } from 'vitest';
import { fitText, mapTables, tableAt } from './mapTables';

// One pixel per character, the ellipsis included.
const measure = (text: string) => text.length;

describe('a title cut to its width', () => {
  it.each<[string, number, string]>([
    ['Table 1', 7, 'Table 1'],
    ['Table 1', 100, 'Table 1'],
    ['Table 12', 7, 'Table…'],
    ['Table 12', 6, 'Table…'],
    ['Table 12', 2, 'T…'],
    ['Table 12', 1, '…'],
    ['Table 12', 0, ''],
    ['', 0, ''],
  ])('%j in %i px reads %j', (text, width, shown) => {
    expect(fitText(text, width, measure)).toBe(shown);
    expect(measure(fitText(text, width, measure))).toBeLessThanOrEqual(Math.max(width, 0));
  });
});

describe('the tables on the map', () => {
  const bounds = { x: -1920, y: 0, width: 3840, height: 1080 };
  const tables = mapTables(
    [
      { rect: [0, 0, 960, 540], title: 'Played', playing: true, turn: true },
      { rect: [-1920, 100, 640, 480], title: 'Observed', playing: false, turn: false },
      { rect: [400, 200, 200, 200], title: 'HUD off', playing: null, turn: false },
    ],
    bounds,
    0.25,
  );

  it('places each table from the corner of the desktop, and dims only the observed one', () => {
    expect(tables).toEqual([
      { box: [480, 0, 240, 135], title: 'Played', observing: false, turn: true },
      { box: [0, 25, 160, 120], title: 'Observed', observing: true, turn: false },
      { box: [580, 50, 50, 50], title: 'HUD off', observing: false, turn: false },
    ]);
  });

  it.each<[number, number, string | null]>([
    [480, 0, 'Played'],
    [719.9, 134.9, 'Played'],
    [720, 10, null],
    [600, 60, 'HUD off'],
    [159, 144, 'Observed'],
    [160, 60, null],
    [-1, 30, null],
  ])('at (%d, %d) finds %j', (x, y, title) => {
    expect(tableAt(tables, x, y)?.title ?? null).toBe(title);
  });
});
