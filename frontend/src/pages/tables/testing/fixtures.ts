// Answers of the program's table commands for the page's tests.

const DEFAULTS: Array<[string, string]> = [
  ['mark', 'F9'],
  ['next_slot', 'Ctrl+Alt+ArrowRight'],
  ['prev_slot', 'Ctrl+Alt+ArrowLeft'],
  ['next_free', 'Ctrl+Alt+Shift+ArrowRight'],
  ['prev_free', 'Ctrl+Alt+Shift+ArrowLeft'],
  ['next_table', 'Ctrl+Alt+ArrowDown'],
  ['prev_table', 'Ctrl+Alt+ArrowUp'],
  ['next_in_stack', 'Ctrl+Alt+PageDown'],
  ['prev_in_stack', 'Ctrl+Alt+PageUp'],
  ['urgent', 'Ctrl+Alt+KeyU'],
  ['place', 'Ctrl+Alt+KeyP'],
  ['hud', 'Ctrl+Alt+KeyH'],
  ['fold', ''],
  ['call', ''],
  ['raise', ''],
  ...Array.from({ length: 8 }, (_, i): [string, string] => [`size_${i + 1}`, '']),
];

export interface Row {
  action: string;
  key: string;
  default: string;
  error: string | null;
}

/** The rows of a program holding its defaults, with some actions bound otherwise. */
export function hotkeyRows(keys: Record<string, string> = {}, errors: Record<string, string> = {}): Row[] {
  return DEFAULTS.map(([action, fallback]) => ({
    action,
    key: keys[action] ?? fallback,
    default: fallback,
    error: errors[action] ?? null,
  }));
}

type Rect = [number, number, number, number];

export interface TableFixture {
  playing?: boolean | null;
  rect: Rect;
  title: string;
  turn?: boolean;
}

/** Cells of a count on a work area, row by row: enough for the page, which only draws them. */
function cellsOf(rect: Rect, count: number): Rect[] {
  if (count <= 0) return [];
  const columns = count <= 1 ? 1 : count <= 4 ? 2 : 3;
  const rows = Math.ceil(count / columns);
  const width = Math.floor(rect[2] / columns);
  const height = Math.floor(rect[3] / rows);
  return Array.from({ length: count }, (_, i): Rect => [rect[0] + (i % columns) * width, rect[1] + Math.floor(i / columns) * height, width, height]);
}

export interface ScreenFixture {
  key: string;
  rect: Rect;
  primary?: boolean;
}

/** Two 1920×1080 monitors, the secondary left of the primary and listed after it. */
export const TWO_SCREENS: ScreenFixture[] = [
  { key: 'DP-1', rect: [0, 0, 1920, 1080], primary: true },
  { key: 'HDMI-1', rect: [-1920, 0, 1920, 1080] },
];

export function tablesView(
  grid: { cells: Record<string, number>; auto?: boolean; pop?: boolean; hover?: boolean },
  tables: TableFixture[] = [],
  screens: ScreenFixture[] = TWO_SCREENS,
) {
  return {
    grid: { auto: grid.auto ?? false, cells: grid.cells, hover: grid.hover ?? false, pop: grid.pop ?? false },
    screens: screens.map((s) => ({ cells: cellsOf(s.rect, grid.cells[s.key] ?? 0), key: s.key, primary: s.primary ?? false, rect: s.rect })),
    tables: tables.map((t) => ({ playing: t.playing ?? null, rect: t.rect, title: t.title, turn: t.turn ?? false })),
  };
}
