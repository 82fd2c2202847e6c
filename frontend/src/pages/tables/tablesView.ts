// The tables view as the program answers it (monitors with their cells, open tables, the grid),
// read strictly, and what the Tables page derives from it: screen order, the map's scale, grid
// changes and the texts of the rows.

export type Rect = [x: number, y: number, width: number, height: number];

/** The grid settings: tables wanted per monitor (by device name) and the three switches. */
export interface Grid {
  cells: Record<string, number>;
  auto: boolean;
  pop?: boolean;
  hover?: boolean;
}

export interface ViewScreen {
  cells: Rect[];
  key: string;
  primary: boolean;
  rect: Rect;
}

export interface ViewTable {
  /** Null while the HUD is off; else whether the player is seated at the table. */
  playing: boolean | null;
  rect: Rect;
  title: string;
  /** The table waits on the player. */
  turn: boolean;
}

export interface TablesView {
  grid: Grid;
  screens: ViewScreen[];
  tables: ViewTable[];
  /** No table is seen while a Wine virtual desktop is open: its tables are inside it. */
  wineDesktop: boolean;
}

export const WINE_DESKTOP_TEXT =
  'Your poker client runs in a Wine virtual desktop: its tables are inside one window and cannot be placed, popped or given a HUD. ' +
  'Turn the virtual desktop off: run winecfg in the client’s Wine prefix, and on the Graphics tab clear “Emulate a virtual desktop”. Then start the client again.';

export interface PlaceReply {
  view: TablesView;
  /** The rooms whose tables could not be moved. */
  refused: string[];
  /** The rooms whose tables keep their own size, too large for their cells. */
  fixedSize: string[];
}

/** The table counts offered per monitor; 0 is shown as "Off". */
export const COUNTS = [0, 1, 2, 3, 4, 6, 8, 9] as const;
export const MAP_HEIGHT = 360;
export const EMPTY_GRID: Grid = { cells: {}, auto: false };

export type Switch = 'pop' | 'auto' | 'hover';

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);
const isInt32 = (value: unknown): value is number => Number.isInteger(value) && (value as number) >= -2147483648 && (value as number) <= 2147483647;
const isCount = (value: unknown): value is number => Number.isInteger(value) && (value as number) >= 0 && (value as number) <= 4294967295;

function asRect(value: unknown): Rect | null {
  if (!Array.isArray(value) || value.length !== 4 || !value.every(isInt32)) return null;
  return [value[0], value[1], value[2], value[3]];
}

function asRects(value: unknown): Rect[] | null {
  if (!Array.isArray(value)) return null;
  const rects: Rect[] = [];
  for (const item of value) {
    const rect = asRect(item);
    if (!rect) return null;
    rects.push(rect);
  }
  return rects;
}

function asGrid(value: unknown): Grid | null {
  if (!isObject(value) || !isObject(value.cells)) return null;
  const { auto, pop, hover } = value;
  if (typeof auto !== 'boolean' || typeof pop !== 'boolean' || typeof hover !== 'boolean') return null;
  const cells: Record<string, number> = {};
  for (const [key, count] of Object.entries(value.cells)) {
    if (!isCount(count)) return null;
    cells[key] = count;
  }
  return { cells, auto, pop, hover };
}

function asScreen(value: unknown): ViewScreen | null {
  if (!isObject(value) || typeof value.key !== 'string' || typeof value.primary !== 'boolean') return null;
  const rect = asRect(value.rect);
  const cells = asRects(value.cells);
  if (!rect || !cells) return null;
  return { cells, key: value.key, primary: value.primary, rect };
}

function asTable(value: unknown): ViewTable | null {
  if (!isObject(value) || typeof value.title !== 'string' || typeof value.turn !== 'boolean') return null;
  if (value.playing !== null && typeof value.playing !== 'boolean') return null;
  const rect = asRect(value.rect);
  if (!rect) return null;
  return { playing: value.playing, rect, title: value.title, turn: value.turn };
}

function asList<T>(value: unknown, read: (item: unknown) => T | null): T[] | null {
  if (!Array.isArray(value)) return null;
  const list: T[] = [];
  for (const item of value) {
    const parsed = read(item);
    if (!parsed) return null;
    list.push(parsed);
  }
  return list;
}

/** The view, or null when the reply has not its shape (a member missing or of another type). */
export function asTablesView(value: unknown): TablesView | null {
  if (!isObject(value)) return null;
  const grid = asGrid(value.grid);
  const screens = asList(value.screens, asScreen);
  const tables = asList(value.tables, asTable);
  if (!grid || !screens || !tables) return null;
  return { grid, screens, tables, wineDesktop: value.wine_desktop === true };
}

const asRooms = (value: unknown): string[] | null => (Array.isArray(value) && value.every((room) => typeof room === 'string') ? value : null);

/** The answer of a place: the view, its "refused" and "fixed_size" lists (none counts as an empty list). */
export function asPlaceReply(value: unknown): PlaceReply | null {
  const view = asTablesView(value);
  if (!view || !isObject(value)) return null;
  const refused = asRooms(value.refused ?? []);
  const fixedSize = asRooms(value.fixed_size ?? []);
  if (!refused || !fixedSize) return null;
  return { view, refused, fixedSize };
}

/**
 * Whether two values read from the program's answers are equal: the same primitives, arrays of
 * equal items, objects with equal members. Compared in place, as a poll compares every part of
 * the view every 500 ms and writing them out as text would cost more than the comparison.
 */
export function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a)) {
    if (!Array.isArray(b) || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i += 1) if (!sameValue(a[i], b[i])) return false;
    return true;
  }
  if (Array.isArray(b)) return false;
  const left = a as Record<string, unknown>;
  const right = b as Record<string, unknown>;
  const keys = Object.keys(left);
  if (keys.length !== Object.keys(right).length) return false;
  return keys.every((key) => Object.hasOwn(right, key) && sameValue(left[key], right[key]));
}

function keepItems<T>(previous: T[], next: T[]): T[] {
  const merged = next.map((item, i) => (i < previous.length && sameValue(previous[i], item) ? previous[i] : item));
  return merged.length === previous.length && merged.every((item, i) => item === previous[i]) ? previous : merged;
}

/**
 * The next view with every part that equals the previous one kept as that same object, so that
 * a poll draws again only the screens and tables that changed; the previous view itself when
 * nothing changed.
 */
export function keepUnchanged(previous: TablesView | null, next: TablesView): TablesView {
  if (!previous) return next;
  const grid = sameValue(previous.grid, next.grid) ? previous.grid : next.grid;
  const screens = keepItems(previous.screens, next.screens);
  const tables = keepItems(previous.tables, next.tables);
  if (grid === previous.grid && screens === previous.screens && tables === previous.tables && previous.wineDesktop === next.wineDesktop) {
    return previous;
  }
  return { grid, screens, tables, wineDesktop: next.wineDesktop };
}

export interface NumberedScreen extends ViewScreen {
  /** 1-based position in the order by x, then y. */
  number: number;
}

/** Screens left to right, then top to bottom, whatever order the program lists them in. */
export function numberedScreens(screens: readonly ViewScreen[]): NumberedScreen[] {
  return [...screens].sort((a, b) => a.rect[0] - b.rect[0] || a.rect[1] - b.rect[1]).map((screen, index) => ({ ...screen, number: index + 1 }));
}

export interface Bounds {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The box around every screen, or null without screens. */
export function screenBounds(screens: readonly ViewScreen[]): Bounds | null {
  if (screens.length === 0) return null;
  const left = Math.min(...screens.map((s) => s.rect[0]));
  const top = Math.min(...screens.map((s) => s.rect[1]));
  const right = Math.max(...screens.map((s) => s.rect[0] + s.rect[2]));
  const bottom = Math.max(...screens.map((s) => s.rect[1] + s.rect[3]));
  return { x: left, y: top, width: right - left, height: bottom - top };
}

/** A desktop rectangle in map pixels, from the corner of the box it is drawn in. */
export function placeOnMap(rect: Rect, origin: { x: number; y: number }, scale: number) {
  return { left: (rect[0] - origin.x) * scale, top: (rect[1] - origin.y) * scale, width: rect[2] * scale, height: rect[3] * scale };
}

/** The map's scale: the whole desktop fits the map's width and at most MAP_HEIGHT pixels. */
export function mapScale(mapWidth: number, bounds: Bounds | null): number {
  if (!bounds || bounds.width <= 0 || bounds.height <= 0) return 0;
  return Math.max(0, Math.min(mapWidth / bounds.width, MAP_HEIGHT / bounds.height));
}

export const cellCount = (screens: readonly ViewScreen[]) => screens.reduce((sum, screen) => sum + screen.cells.length, 0);

/** The grid in the member order the program and the stored setting use. */
function gridObject(grid: Grid, change: Partial<Grid>): Grid {
  const next = { ...grid, ...change };
  const out: Grid = { cells: next.cells, auto: next.auto };
  if (next.pop !== undefined) out.pop = next.pop;
  if (next.hover !== undefined) out.hover = next.hover;
  return out;
}

/** The grid with one switch inverted (an absent switch counts as off). */
export function withSwitch(grid: Grid, which: Switch): Grid {
  return gridObject(grid, { [which]: !grid[which] });
}

/** The grid with one monitor's count changed; every other member, unattached devices included, kept. */
export function withCount(grid: Grid, key: string, count: number): Grid {
  return gridObject(grid, { cells: { ...grid.cells, [key]: count } });
}

/** The count highlighted for a monitor: its stored count ("Off" when absent), none when not offered. */
export function shownCount(grid: Grid, key: string): number | null {
  const count = grid.cells[key] ?? 0;
  return (COUNTS as readonly number[]).includes(count) ? count : null;
}

export const countLabel = (count: number) => (count === 0 ? 'Off' : String(count));

export const screenSize = (screen: ViewScreen) => `${screen.rect[2]}×${screen.rect[3]}${screen.primary ? ' · Main' : ''}`;

/** What the last place could not do, one sentence per cause: what happened and what to do. */
export const refusedLine = (rooms: readonly string[]) => `${rooms.join(', ')} runs as administrator: its tables can't be moved`;

export const ADMIN_TIP = 'Untick « Run as administrator » in its properties, then restart it';

export const fixedSizeLine = (rooms: readonly string[]) =>
  `Tables of ${rooms.join(', ')} keep their own size and don't fit their cells, so they were kept whole on their screen. Choose fewer tables per screen, or a smaller table size in the poker client.`;
