import { describe, expect, it } from 'vitest';
import {
  asPlaceReply,
  asTablesView,
  keepUnchanged,
  mapScale,
  numberedScreens,
  sameValue,
  screenBounds,
  screenSize,
  shownCount,
  withCount,
  withSwitch,
  type Grid,
  type ViewScreen,
} from './tablesView';

const screen = (key: string, rect: [number, number, number, number], primary = false): ViewScreen => ({ cells: [], key, primary, rect });

const VIEW = {
  grid: { auto: true, cells: { 'DP-1': 2 }, hover: false, pop: true },
  screens: [
    {
      cells: [
        [0, 0, 960, 1040],
        [960, 0, 960, 1040],
      ],
      key: 'DP-1',
      primary: true,
      rect: [0, 0, 1920, 1080],
    },
  ],
  tables: [{ playing: null, rect: [10, 20, 800, 600], title: 'Table 1', turn: false }],
};

// A copy of the view with one member replaced (undefined removes it).
function changed(path: Array<string | number>, value: unknown): unknown {
  const copy = structuredClone(VIEW) as Record<string | number, unknown>;
  let at = copy;
  for (const step of path.slice(0, -1)) at = at[step] as Record<string | number, unknown>;
  const last = path[path.length - 1];
  if (value === undefined) delete at[last];
  else at[last] = value;
  return copy;
}

describe('reading the tables view', () => {
  it('reads a view of the right shape', () => {
    expect(asTablesView(VIEW)).toEqual({ ...VIEW, wineDesktop: false });
    expect(asTablesView({ ...VIEW, wine_desktop: true })?.wineDesktop).toBe(true);
    expect(asTablesView(changed(['tables', 0, 'playing'], false))?.tables[0]?.playing).toBe(false);
    expect(asTablesView(changed(['grid', 'cells'], { 'DP-1': 5, 'HDMI-9': 0 }))?.grid.cells).toEqual({ 'DP-1': 5, 'HDMI-9': 0 });
  });

  it.each<[string, unknown]>([
    ['no object', null],
    ['a list', [VIEW]],
    ['no grid', changed(['grid'], undefined)],
    ['a grid without hover', changed(['grid', 'hover'], undefined)],
    ['a switch that is not a bool', changed(['grid', 'pop'], 'yes')],
    ['a negative count', changed(['grid', 'cells', 'DP-1'], -1)],
    ['a count with a fraction', changed(['grid', 'cells', 'DP-1'], 1.5)],
    ['screens that are no list', changed(['screens'], {})],
    ['a screen without key', changed(['screens', 0, 'key'], undefined)],
    ['a rectangle of three numbers', changed(['screens', 0, 'rect'], [0, 0, 1920])],
    ['a rectangle beyond 32 bits', changed(['screens', 0, 'rect'], [0, 0, 2 ** 31, 1080])],
    ['a cell that is no rectangle', changed(['screens', 0, 'cells', 1], 'x')],
    ['a table without title', changed(['tables', 0, 'title'], undefined)],
    ['a table whose playing is a text', changed(['tables', 0, 'playing'], 'yes')],
    ['a table whose turn is missing', changed(['tables', 0, 'turn'], undefined)],
  ])('refuses %s', (_, reply) => {
    expect(asTablesView(reply)).toBeNull();
  });

  it.each<[string, unknown, [string[], string[]] | null]>([
    ['no lists as empty', VIEW, [[], []]],
    ['the refused rooms', { ...VIEW, refused: ['Winamax'] }, [['Winamax'], []]],
    ['the rooms of fixed size', { ...VIEW, refused: ['PokerStars'], fixed_size: ['Winamax'] }, [['PokerStars'], ['Winamax']]],
    ['a refused list of numbers', { ...VIEW, refused: [1] }, null],
    ['a refused text', { ...VIEW, refused: 'Winamax' }, null],
    ['a fixed size text', { ...VIEW, fixed_size: 'Winamax' }, null],
  ])('reads a place answer with %s', (_, reply, lists) => {
    const answered = asPlaceReply(reply);
    expect(answered ? [answered.refused, answered.fixedSize] : null).toEqual(lists);
  });
});

describe('screens on the map', () => {
  it.each<[string, ViewScreen[], string[]]>([
    [
      'left to right, the secondary on the left first',
      [screen('DP-1', [0, 0, 1920, 1080], true), screen('HDMI-1', [-1920, 0, 1920, 1080])],
      ['HDMI-1', 'DP-1'],
    ],
    [
      'top to bottom at the same x',
      [screen('low', [0, 1080, 1920, 1080]), screen('high', [0, -1080, 1920, 1080]), screen('main', [0, 0, 1920, 1080], true)],
      ['high', 'main', 'low'],
    ],
    ['by x before y', [screen('b', [1920, -500, 800, 600]), screen('a', [0, 900, 800, 600])], ['a', 'b']],
  ])('numbers screens %s', (_, screens, order) => {
    const numbered = numberedScreens(screens);
    expect(numbered.map((s) => s.key)).toEqual(order);
    expect(numbered.map((s) => s.number)).toEqual(order.map((_, i) => i + 1));
  });

  it.each<[string, ViewScreen[], number, number]>([
    ['two screens side by side, limited by the width', [screen('a', [-1920, 0, 1920, 1080]), screen('b', [0, 0, 1920, 1080])], 800, 800 / 3840],
    ['a wide map, limited by the 360 px height', [screen('a', [0, 0, 1920, 1080])], 1200, 360 / 1080],
    ['two stacked screens', [screen('a', [0, 0, 1920, 1080]), screen('b', [0, 1080, 1920, 1080])], 1200, 360 / 2160],
    ['no screens', [], 800, 0],
  ])('scales %s', (_, screens, width, scale) => {
    expect(mapScale(width, screenBounds(screens))).toBeCloseTo(scale, 12);
  });

  it('bounds every screen, offsets included', () => {
    expect(screenBounds([screen('a', [-1280, 200, 1280, 1024]), screen('b', [0, 0, 2560, 1440])])).toEqual({ x: -1280, y: 0, width: 3840, height: 1440 });
  });

  it('sizes a row, with the main screen named', () => {
    expect(screenSize(screen('a', [0, 0, 1920, 1080], true))).toBe('1920×1080 · Main');
    expect(screenSize(screen('b', [-1280, 0, 1280, 1024]))).toBe('1280×1024');
  });
});

describe('changing the grid', () => {
  const grid: Grid = { cells: { 'DP-1': 4, 'HDMI-2': 2 }, auto: true, pop: false, hover: true };

  it.each([
    ['pop', { ...grid, pop: true }],
    ['auto', { ...grid, auto: false }],
    ['hover', { ...grid, hover: false }],
  ] as const)('inverts %s alone', (which, expected) => {
    expect(withSwitch(grid, which)).toEqual(expected);
  });

  it('turns a switch absent from the grid on, keeping the others absent', () => {
    expect(withSwitch({ cells: {}, auto: false }, 'hover')).toEqual({ cells: {}, auto: false, hover: true });
  });

  it('sets one screen’s count and keeps every other device, attached or not', () => {
    expect(withCount(grid, 'DP-1', 0)).toEqual({ ...grid, cells: { 'DP-1': 0, 'HDMI-2': 2 } });
    expect(withCount(grid, 'DP-3', 6)).toEqual({ ...grid, cells: { 'DP-1': 4, 'HDMI-2': 2, 'DP-3': 6 } });
    expect(grid.cells).toEqual({ 'DP-1': 4, 'HDMI-2': 2 });
  });

  it.each<[string, Record<string, number>, number | null]>([
    ['an absent key as Off', {}, 0],
    ['a stored 0 as Off', { k: 0 }, 0],
    ['an offered count', { k: 8 }, 8],
    ['no button for a count not offered', { k: 5 }, null],
    ['no button for a count beyond the list', { k: 12 }, null],
  ])('highlights %s', (_, cells, count) => {
    expect(shownCount({ cells, auto: false }, 'k')).toBe(count);
  });
});

describe('a new view', () => {
  const view = asTablesView(VIEW)!;

  it('keeps the parts that did not change as the same objects', () => {
    const next = asTablesView(changed(['tables', 1], { playing: true, rect: [5, 5, 10, 10], title: 'New', turn: true }))!;
    const kept = keepUnchanged(view, next);
    expect(kept).toEqual(next);
    expect(kept.grid).toBe(view.grid);
    expect(kept.screens).toBe(view.screens);
    expect(kept.tables).not.toBe(view.tables);
    expect(kept.tables[0]).toBe(view.tables[0]);
    expect(kept.tables[1]).toBe(next.tables[1]);
  });

  it('takes what changed, and a list that got shorter', () => {
    const next = asTablesView({ ...VIEW, grid: { ...VIEW.grid, pop: false }, tables: [] })!;
    const kept = keepUnchanged(view, next);
    expect(kept.grid).toBe(next.grid);
    expect(kept.tables).toEqual([]);
    expect(keepUnchanged(null, next)).toBe(next);
  });

  it('is the previous view itself when nothing changed, members in another order included', () => {
    const next = asTablesView({ ...VIEW, grid: { pop: true, hover: false, cells: { 'DP-1': 2 }, auto: true } })!;
    expect(keepUnchanged(view, next)).toBe(view);
  });

  it.each([
    ['equal primitives', 3, 3, true],
    ['null and null', null, null, true],
    ['null and false', null, false, false],
    ['a number and its text', 1, '1', false],
    ['arrays of equal items', [1, [2, 3]], [1, [2, 3]], true],
    ['arrays of other lengths', [1, 2], [1, 2, 3], false],
    ['arrays in another order', [1, 2], [2, 1], false],
    ['objects with members in another order', { a: 1, b: [true] }, { b: [true], a: 1 }, true],
    ['an object with a member more', { a: 1 }, { a: 1, b: 2 }, false],
    ['objects with other member names', { a: 1, b: undefined }, { a: 1, c: undefined }, false],
    ['an array and an object', [], {}, false],
    ['an object and null', {}, null, false],
  ])('compares %s', (_, a, b, same) => {
    expect(sameValue(a, b)).toBe(same);
    expect(sameValue(b, a)).toBe(same);
  });
});
