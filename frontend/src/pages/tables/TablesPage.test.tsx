import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi, type MockInstance } from 'vitest';
import { announceHandedOverHotkeys } from '../../lib/handedOverHotkeys';
import { installFakeBridge, type FakeBridge } from '../../lib/testing/fakeBridge';
import type { FakeSupabase } from '../../lib/testing/fakeSupabase';
import { freshSupabase } from '../../testing/freshSupabase';
import { keysOf } from './hotkeys';
import type { MapTablesFrame } from './mapTablesDraw';
import { TablesPage } from './TablesPage';
import { hotkeyRows, tablesView } from './testing/fixtures';
import { POLL_MS } from './useTablesView';

vi.mock('../../lib/supabase', () => import('../../testing/supabaseStub').then((m) => m.supabaseModule));

// The tables' drawing thread, which this browser lacks: what it is given to draw, and its answers.
const painter = vi.hoisted(() => ({ frames: [] as MapTablesFrame[], stopped: 0 }));
vi.mock('./mapPainter', () => ({
  startMapPainter: (_canvas: HTMLCanvasElement, _style: unknown, _faces: unknown, onDrawn: (count: number) => void) => ({
    paint: (frame: MapTablesFrame) => {
      painter.frames.push(frame);
      onDrawn(frame.tables.length);
    },
    stop: () => (painter.stopped += 1),
  }),
}));
const drawn = () => painter.frames.at(-1)!;

let hosted: FakeSupabase;
let bridge: FakeBridge;
let errors: MockInstance<typeof console.error>;
const MAP_WIDTH = 800;

const ok = (value: unknown) => ({ ok: value });
const GRID = { cells: { 'DP-1': 2, 'DP-9': 4 }, auto: false, pop: true, hover: false };
const TABLES = [
  { rect: [100, 50, 800, 600] as [number, number, number, number], title: 'Tournament 4 - Table 12', playing: true, turn: true },
  { rect: [-1800, 40, 640, 480] as [number, number, number, number], title: 'Cash NL10 Table', playing: false },
];

beforeEach(() => {
  painter.frames = [];
  painter.stopped = 0;
  vi.useFakeTimers();
  hosted = freshSupabase();
  hosted.signIn({ id: 'u1' });
  errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
  vi.stubGlobal(
    'ResizeObserver',
    class {
      observe() {}
      disconnect() {}
    },
  );
  vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockImplementation(function (this: HTMLElement) {
    return this.dataset.testid === 'screen-map' ? MAP_WIDTH : 0;
  });
  bridge = installFakeBridge(window, {
    answers: {
      tables_view: ok(tablesView(GRID, TABLES)),
      tables_grid: ok(tablesView(GRID, TABLES)),
      tables_place: ok({ ...tablesView(GRID, TABLES), refused: [] }),
      hotkeys: ok(hotkeyRows()),
      set_hotkeys: ok(hotkeyRows()),
      hotkeys_pause: ok(null),
    },
  });
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const settle = () => act(() => vi.advanceTimersByTimeAsync(0));
const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
async function openPage() {
  const page = render(<TablesPage />);
  await settle();
  return page;
}
const stored = (key: string) => hosted.tables.user_viewer_prefs.filter((r) => r.key === key).map((r) => r.payload);
const argsOf = (name: string) => bridge.callsOf(name).map((c) => c.args);
const logged = (tag: string) => errors.mock.calls.filter((call) => call[0] === tag);
const rowsShown = () => screen.queryAllByTestId('screen-row').map((row) => [row.dataset.key, within(row).getByTestId('screen-size').textContent]);
const pressed = (row: number) =>
  within(screen.getAllByTestId('screen-row')[row])
    .getAllByRole('button')
    .filter((b) => b.getAttribute('aria-pressed') === 'true')
    .map((b) => b.textContent);
const countButton = (row: number, label: string) => within(screen.getAllByTestId('screen-row')[row]).getByRole('button', { name: label });
const placeButton = () => screen.getByRole('button', { name: 'Place tables' });

describe('the view', () => {
  it('is asked at once and every 500 ms while the page is open, and never after', async () => {
    const page = await openPage();
    expect(bridge.callsOf('tables_view')).toHaveLength(1);
    await wait(POLL_MS);
    await wait(POLL_MS);
    expect(bridge.callsOf('tables_view')).toHaveLength(3);
    page.unmount();
    await wait(5 * POLL_MS);
    expect(bridge.callsOf('tables_view')).toHaveLength(3);
  });

  it('drops an answer that arrives after the page was left', async () => {
    bridge.answer('tables_view', { ok: tablesView(GRID, TABLES), delayMs: 300 });
    const page = render(<TablesPage />);
    await wait(100);
    page.unmount();
    await wait(1000);
    expect(errors).not.toHaveBeenCalled();
  });

  it('numbers the screens by position: the secondary on the left is screen 1', async () => {
    await openPage();
    expect(rowsShown()).toEqual([
      ['HDMI-1', '1920×1080'],
      ['DP-1', '1920×1080 · Main'],
    ]);
    const numbers = screen.getAllByTestId('map-screen').map((box) => [box.dataset.number, box.style.left || getComputedStyle(box).left]);
    expect(numbers).toEqual([
      ['1', '0px'],
      ['2', '400px'],
    ]);
  });

  it('draws screens, cells and tables at the scale of the map', async () => {
    await openPage();
    const scale = Math.min(MAP_WIDTH / 3840, 360 / 1080);
    const map = screen.getByTestId('screen-map');
    expect(Number(map.dataset.scale)).toBeCloseTo(scale, 12);
    expect(parseFloat(getComputedStyle(map).height)).toBeCloseTo(1080 * scale, 6);
    expect([drawn().width, drawn().height]).toEqual([3840 * scale, 1080 * scale].map((v) => expect.closeTo(v, 6)));
    expect(drawn().tables[0].box).toEqual([(100 + 1920) * scale, 50 * scale, 800 * scale, 600 * scale].map((v) => expect.closeTo(v, 6)));
    // Screen 1 (HDMI-1) holds no cells, screen 2 (DP-1) two.
    expect(within(screen.getAllByTestId('map-screen')[0]).queryAllByTestId('map-cell')).toHaveLength(0);
    const cells = within(screen.getAllByTestId('map-screen')[1]).getAllByTestId('map-cell');
    expect(cells.map((cell) => parseFloat(getComputedStyle(cell).left))).toEqual([0, expect.closeTo(960 * scale, 6)]);
  });

  it('tags observed and waiting tables, and dims the observed one only', async () => {
    bridge.answer('tables_view', ok(tablesView(GRID, [...TABLES, { rect: [0, 0, 10, 10], title: 'HUD off', playing: null }])));
    await openPage();
    expect(drawn().tables.map(({ title, observing, turn }) => ({ title, observing, turn }))).toEqual([
      { title: 'Tournament 4 - Table 12', observing: false, turn: true },
      { title: 'Cash NL10 Table', observing: true, turn: false },
      { title: 'HUD off', observing: false, turn: false },
    ]);
    expect(screen.getByRole('img', { name: '3 open tables' })).toBeInTheDocument();
  });

  it('draws the tables again only when they change, not for a steady poll or a new grid, and stops drawing when the page goes', async () => {
    const moved = TABLES.map((t, i) => (i === 0 ? { ...t, rect: [101, 50, 800, 600] as typeof t.rect } : t));
    bridge.answer('tables_view', [ok(tablesView(GRID, TABLES)), ok(tablesView(GRID, TABLES)), ok(tablesView(GRID, moved))]);
    const page = await openPage();
    expect(painter.frames).toHaveLength(1);
    await wait(POLL_MS);
    expect(painter.frames).toHaveLength(1);
    // A count chosen changes the grid, not the tables.
    fireEvent.click(countButton(0, '1'));
    await settle();
    expect(argsOf('tables_grid')).toHaveLength(1);
    expect(painter.frames).toHaveLength(1);
    await wait(POLL_MS);
    expect(painter.frames).toHaveLength(2);
    expect(drawn().tables[0].box[0]).toBeCloseTo(2021 * Math.min(MAP_WIDTH / 3840, 360 / 1080), 6);
    page.unmount();
    expect(painter.stopped).toBe(1);
  });

  it('shows the title of the table under the mouse as the tooltip, the one on top where two overlap', async () => {
    const over = { rect: [200, 100, 400, 300] as [number, number, number, number], title: 'On top', playing: true };
    bridge.answer('tables_view', ok(tablesView(GRID, [...TABLES, over])));
    await openPage();
    const layer = screen.getByTestId('map-tables');
    const scale = Math.min(MAP_WIDTH / 3840, 360 / 1080);
    const at = (x: number, y: number) => fireEvent.pointerMove(layer, { clientX: (x + 1920) * scale, clientY: y * scale });
    const cases: Array<[number, number, string]> = [
      [150, 60, 'Tournament 4 - Table 12'],
      [300, 200, 'On top'],
      [-1700, 100, 'Cash NL10 Table'],
      [1500, 900, ''],
    ];
    for (const [x, y, title] of cases) {
      at(x, y);
      expect(layer.title, `${x},${y}`).toBe(title);
    }
    at(150, 60);
    fireEvent.pointerLeave(layer);
    expect(layer.title).toBe('');
  });

  it.each<[string, object]>([
    ['a rejection', { error: 'the desktop is gone' }],
    ['an answer of the wrong shape', { ok: { grid: GRID, screens: 'none', tables: [] } }],
    ['an answer with a broken table', { ok: { ...tablesView(GRID), tables: [{ title: 3 }] } }],
  ])('keeps the previous view after %s', async (_, failure) => {
    bridge.answer('tables_view', [ok(tablesView(GRID, TABLES)), failure as never]);
    await openPage();
    await wait(POLL_MS);
    expect(rowsShown()).toHaveLength(2);
    expect(drawn().tables).toHaveLength(2);
    expect(logged('[selvanite] tables')).toHaveLength(1);
  });

  it('keeps the page after a view nothing can be drawn from', async () => {
    bridge.answer('tables_view', ok(tablesView({ cells: {} }, [], [])));
    await openPage();
    expect(screen.getByTestId('screen-map').style.height || getComputedStyle(screen.getByTestId('screen-map')).height).toBe('360px');
    expect(rowsShown()).toEqual([]);
  });
});

describe('changing the grid', () => {
  it.each([
    ['POP', 'The table that waits on you comes to the front'],
    ['AUTO', 'A table that opens goes to the first free cell'],
    ['HOVER', 'The table under the mouse takes the keyboard'],
  ])('names the switch %s and describes it', async (label, tip) => {
    await openPage();
    const toggle = screen.getByRole('switch', { name: label });
    expect(toggle.closest('label')).toHaveAttribute('title', tip);
  });

  it.each([
    ['POP', { ...GRID, pop: false }],
    ['AUTO', { ...GRID, auto: true }],
    ['HOVER', { ...GRID, hover: true }],
  ])('%s sends the grid with that switch inverted and stores it at once', async (label, grid) => {
    bridge.answer('tables_grid', { hang: true });
    await openPage();
    fireEvent.click(screen.getByLabelText(label));
    await settle();
    expect(argsOf('tables_grid')).toEqual([{ grid }]);
    expect(stored('track_tables')).toEqual([grid]);
    // The switch shows what was sent while the program has not answered yet.
    expect(screen.getByLabelText<HTMLInputElement>(label).checked).toBe(grid[label.toLowerCase() as 'pop' | 'auto' | 'hover']);
  });

  it('a count sets that screen alone and sends back devices that are not attached', async () => {
    await openPage();
    expect(pressed(0)).toEqual(['Off']);
    expect(pressed(1)).toEqual(['2']);
    fireEvent.click(countButton(0, '3'));
    await settle();
    const grid = { ...GRID, cells: { 'DP-1': 2, 'DP-9': 4, 'HDMI-1': 3 } };
    expect(argsOf('tables_grid')).toEqual([{ grid }]);
    expect(stored('track_tables')).toEqual([grid]);
  });

  it('a click on the highlighted count does nothing', async () => {
    await openPage();
    fireEvent.click(countButton(1, '2'));
    fireEvent.click(countButton(0, 'Off'));
    await settle();
    expect(argsOf('tables_grid')).toEqual([]);
  });

  it('a stored count the page does not offer highlights nothing, and 4 can be chosen', async () => {
    bridge.answer('tables_view', ok(tablesView({ cells: { 'DP-1': 5 } })));
    await openPage();
    expect(pressed(1)).toEqual([]);
    fireEvent.click(countButton(1, '4'));
    await settle();
    expect(argsOf('tables_grid')).toEqual([{ grid: { cells: { 'DP-1': 4 }, auto: false, pop: false, hover: false } }]);
  });

  it('before the first view nothing can be changed or placed', async () => {
    bridge.answer('tables_view', { hang: true });
    await openPage();
    for (const label of ['POP', 'AUTO', 'HOVER']) {
      expect(screen.getByLabelText(label)).toBeDisabled();
      fireEvent.click(screen.getByLabelText(label));
    }
    await settle();
    expect(argsOf('tables_grid')).toEqual([]);
    expect(stored('track_tables')).toEqual([]);
    expect(placeButton()).toBeDisabled();
    expect(screen.getByLabelText('Tables per screen first')).toContainElement(placeButton());
  });

  it('the answer replaces the view; a failure logs, keeps the view and stores all the same', async () => {
    bridge.answer('tables_grid', [ok(tablesView({ cells: { 'DP-1': 2, 'HDMI-1': 1 } }, TABLES)), { error: 'no such monitor' }]);
    await openPage();
    fireEvent.click(countButton(0, '1'));
    await settle();
    expect(screen.getAllByTestId('map-cell')).toHaveLength(3);
    fireEvent.click(countButton(0, '6'));
    await settle();
    expect(logged('[selvanite] grid')).toEqual([['[selvanite] grid', 'no such monitor']]);
    expect(screen.getAllByTestId('map-cell')).toHaveLength(3);
    expect(stored('track_tables')).toHaveLength(1);
    expect(stored('track_tables')[0]).toMatchObject({ cells: { 'HDMI-1': 6 } });
  });

  it('a poll asked before a change and answered after it does not undo it', async () => {
    // A program that answers tables_grid at once and tables_view 300 ms later, with the grid it
    // held when asked.
    let held = { ...GRID };
    bridge.handle('tables_view', () => {
      const view = tablesView(held, TABLES);
      return new Promise((resolve) => setTimeout(() => resolve(view), 300));
    });
    bridge.handle('tables_grid', (args) => {
      held = (args as { grid: typeof GRID }).grid;
      return tablesView(held, TABLES);
    });
    await openPage();
    await wait(POLL_MS);
    expect(screen.getByLabelText<HTMLInputElement>('POP').checked).toBe(true);
    fireEvent.click(screen.getByLabelText('POP'));
    await settle();
    await wait(350);
    expect(screen.getByLabelText<HTMLInputElement>('POP').checked).toBe(false);
    await wait(2 * POLL_MS);
    expect(screen.getByLabelText<HTMLInputElement>('POP').checked).toBe(false);
  });
});

describe('placing the tables', () => {
  it.each<[string, ReturnType<typeof tablesView>, boolean, boolean]>([
    ['without tables', tablesView(GRID), false, false],
    ['without cells', tablesView({ cells: {} }, TABLES), false, true],
    ['with tables and cells', tablesView(GRID, TABLES), true, false],
  ])('is possible %s', async (_, view, enabled, hint) => {
    bridge.answer('tables_view', ok(view));
    await openPage();
    expect(placeButton()).toHaveProperty('disabled', !enabled);
    expect(screen.queryByLabelText('Tables per screen first') !== null).toBe(hint);
  });

  it('says how to leave a Wine virtual desktop while one hides the tables, and no more once they show', async () => {
    bridge.answer('tables_view', [ok({ ...tablesView(GRID), wine_desktop: true }), ok(tablesView(GRID, TABLES))]);
    await openPage();
    expect(screen.getByTestId('wine-desktop-line').textContent).toMatch(/^Your poker client runs in a Wine virtual desktop: .*“Emulate a virtual desktop”/);
    await wait(POLL_MS);
    expect(screen.queryByTestId('wine-desktop-line')).toBeNull();
  });

  it('says what each place could not do, one sentence per cause, until the next place answers', async () => {
    bridge.answer('tables_place', [
      ok({ ...tablesView(GRID, TABLES), refused: ['Winamax', 'PokerStars'] }),
      ok({ ...tablesView(GRID, TABLES), refused: [], fixed_size: ['Winamax'] }),
      { error: 'busy' },
      ok(tablesView(GRID, TABLES)),
    ]);
    await openPage();
    expect(screen.queryByTestId('refused-line')).toBeNull();
    fireEvent.click(placeButton());
    await settle();
    const refusedLine = screen.getByTestId('refused-line');
    expect(refusedLine.textContent).toBe("Winamax, PokerStars runs as administrator: its tables can't be moved");
    expect(refusedLine.getAttribute('aria-label')).toBe('Untick « Run as administrator » in its properties, then restart it');
    expect(screen.queryByTestId('fixed-size-line')).toBeNull();
    fireEvent.click(placeButton());
    await settle();
    expect(screen.queryByTestId('refused-line')).toBeNull();
    const fixed = screen.getByTestId('fixed-size-line').textContent;
    expect(fixed).toBe(
      "Tables of Winamax keep their own size and don't fit their cells, so they were kept whole on their screen. Choose fewer tables per screen, or a smaller table size in the poker client.",
    );
    expect(fixed).not.toMatch(/administrator/);
    await wait(4 * POLL_MS);
    fireEvent.click(placeButton());
    await settle();
    expect(logged('[selvanite] place')).toEqual([['[selvanite] place', 'busy']]);
    expect(screen.getByTestId('fixed-size-line')).toBeInTheDocument();
    fireEvent.click(placeButton());
    await settle();
    expect(screen.queryByTestId('fixed-size-line')).toBeNull();
    expect(screen.queryByTestId('refused-line')).toBeNull();
  });

  it('forgets the refused rooms when the page is opened again', async () => {
    bridge.answer('tables_place', ok({ ...tablesView(GRID, TABLES), refused: ['Winamax'] }));
    const page = await openPage();
    fireEvent.click(placeButton());
    await settle();
    expect(screen.getByTestId('refused-line')).toBeInTheDocument();
    page.unmount();
    await openPage();
    expect(screen.queryByTestId('refused-line')).toBeNull();
  });
});

const card = (title: string) => screen.getByRole('region', { name: title });
const rowOf = (action: string) => document.querySelector<HTMLElement>(`[data-testid=hotkey-row][data-action="${action}"]`)!;
const fieldOf = (action: string) => within(rowOf(action)).getByLabelText<HTMLInputElement>('Hotkey');
const pauses = () => argsOf('hotkeys_pause').map((a) => (a as { on: boolean }).on);
const keyDown = (key: string, code: string, held: Partial<Record<'ctrlKey' | 'altKey' | 'shiftKey' | 'metaKey', boolean>> = {}) =>
  fireEvent.keyDown(document.body, { key, code, ...held });
function listenOn(action: string) {
  const field = fieldOf(action);
  field.focus();
  fireEvent.click(field);
  return field;
}

describe('the hotkey cards', () => {
  it('split the rows into the program’s actions and the table’s buttons, in the order received', async () => {
    await openPage();
    const actions = (title: string) =>
      within(card(title))
        .getAllByTestId('hotkey-row')
        .map((row) => row.dataset.action);
    expect(actions('Hotkeys')).toEqual(
      hotkeyRows()
        .map((r) => r.action)
        .slice(0, 12),
    );
    expect(actions('Table buttons')).toEqual(['fold', 'call', 'raise', 'size_1', 'size_2', 'size_3', 'size_4', 'size_5', 'size_6', 'size_7', 'size_8']);
    expect(rowOf('next_slot').textContent).toBe('Next slot');
    expect(fieldOf('next_slot').value).toBe('Ctrl+Alt+→');
    expect(fieldOf('urgent').value).toBe('Ctrl+Alt+U');
    expect(fieldOf('fold').value).toBe('');
    expect(fieldOf('fold').placeholder).toBe('None');
    expect(within(rowOf('size_3')).getByLabelText("Your room's size buttons, from the left").textContent).toBe('Size button 3');
  });

  it('mark a row the program could not bind, and show an unknown action by its name', async () => {
    bridge.answer(
      'hotkeys',
      ok([...hotkeyRows({ call: 'Escape' }, { call: 'the key is grabbed by another client' }), { action: 'zoom', key: 'F2', default: '', error: null }]),
    );
    await openPage();
    const marker = within(rowOf('call')).getByTestId('hotkey-error');
    expect(marker.textContent).toBe('Taken by another program');
    expect(marker.getAttribute('aria-label')).toBe('the key is grabbed by another client');
    expect(within(rowOf('fold')).queryByTestId('hotkey-error')).toBeNull();
    expect(within(card('Hotkeys')).getByText('zoom')).toBeInTheDocument();
  });

  it.each<[string, object]>([
    ['a rejection', { error: 'no hotkeys here' }],
    ['rows of the wrong shape', { ok: [{ action: 'mark', key: 9 }] }],
  ])('stay empty after %s, with no field to send from', async (_, answer) => {
    bridge.answer('hotkeys', answer as never);
    await openPage();
    expect(screen.queryAllByLabelText('Hotkey')).toEqual([]);
    expect(logged('[selvanite] hotkeys')).toHaveLength(1);
    expect(screen.getAllByTestId('hotkey-card')).toHaveLength(2);
  });

  it('take the start-up hand-over’s rows when they arrive after the page asked', async () => {
    await openPage();
    expect(fieldOf('mark').value).toBe('F9');
    await act(async () => announceHandedOverHotkeys(hotkeyRows({ mark: 'F2', fold: 'KeyQ' })));
    expect(fieldOf('mark').value).toBe('F2');
    listenOn('call');
    keyDown('F8', 'F8');
    await settle();
    expect(argsOf('set_hotkeys')).toEqual([{ keys: keysOf(hotkeyRows({ mark: 'F2', fold: 'KeyQ', call: 'F8' })) }]);
  });
});

describe('capturing a key', () => {
  it('Ctrl, Alt, then U binds Ctrl+Alt+KeyU: the full map is sent and stored at once', async () => {
    bridge.answer('set_hotkeys', [{ ok: hotkeyRows({ fold: 'Ctrl+Alt+KeyU' }), delayMs: 50 }]);
    await openPage();
    const field = listenOn('fold');
    expect(pauses()).toEqual([true]);
    expect(field.placeholder).toBe('Press a key');
    expect(field.value).toBe('');
    keyDown('Control', 'ControlLeft', { ctrlKey: true });
    keyDown('Alt', 'AltLeft', { ctrlKey: true, altKey: true });
    expect(argsOf('set_hotkeys')).toEqual([]);
    keyDown('u', 'KeyU', { ctrlKey: true, altKey: true });
    await settle();
    const keys = keysOf(hotkeyRows({ fold: 'Ctrl+Alt+KeyU' }));
    expect(argsOf('set_hotkeys')).toEqual([{ keys }]);
    expect(stored('track_hotkeys')).toEqual([keys]);
    expect(pauses()).toEqual([true, false]);
    expect(document.activeElement).not.toBe(field);
    await wait(50);
    expect(field.value).toBe('Ctrl+Alt+U');
  });

  it.each<[string, (field: HTMLInputElement) => void, string | null]>([
    ['Escape', () => keyDown('Escape', 'Escape'), null],
    ['a modifier, then Escape', () => (keyDown('Shift', 'ShiftLeft', { shiftKey: true }), keyDown('Escape', 'Escape', { shiftKey: true })), null],
    ['Backspace', () => keyDown('Backspace', 'Backspace'), ''],
    ['Delete', () => keyDown('Delete', 'Delete'), ''],
    ['a key without a code', () => keyDown('a', ''), null],
    ['an unidentified key', () => keyDown('Unidentified', 'Unidentified'), null],
    ['a second click', (field) => fireEvent.click(field), null],
    ['the loss of focus', (field) => field.blur(), null],
  ])('ends on %s with one pause and one resume', async (_, end, text) => {
    await openPage();
    const field = listenOn('mark');
    end(field);
    await settle();
    expect(pauses()).toEqual([true, false]);
    expect(argsOf('set_hotkeys')).toEqual(text === null ? [] : [{ keys: keysOf(hotkeyRows({ mark: text })) }]);
    // Listening is over: a later press changes nothing.
    keyDown('F7', 'F7');
    await settle();
    expect(bridge.callsOf('set_hotkeys').length).toBe(text === null ? 0 : 1);
    expect(field.placeholder).toBe('None');
  });

  it('ends when the page is left, resuming the hotkeys once', async () => {
    const page = await openPage();
    listenOn('mark');
    page.unmount();
    await settle();
    expect(pauses()).toEqual([true, false]);
  });

  it('takes every press ahead of the page’s other handlers', async () => {
    await openPage();
    const seen: string[] = [];
    const note = (where: string) => (event: KeyboardEvent) => seen.push(`${where}:${event.key}`);
    const [inDocument, inWindow, inBody] = [note('document'), note('window'), note('body')];
    document.addEventListener('keydown', inDocument, true);
    window.addEventListener('keydown', inWindow);
    document.body.addEventListener('keydown', inBody);
    onTestFinished(() => {
      document.removeEventListener('keydown', inDocument, true);
      window.removeEventListener('keydown', inWindow);
      document.body.removeEventListener('keydown', inBody);
    });
    listenOn('hud');
    const shift = keyDown('Shift', 'ShiftLeft', { shiftKey: true });
    const f8 = keyDown('F8', 'F8', { shiftKey: true });
    expect([shift, f8]).toEqual([false, false]);
    expect(seen).toEqual([]);
    keyDown('x', 'KeyX');
    expect(seen).toEqual(['document:x', 'body:x', 'window:x']);
  });

  it('adds Super for a Windows key held down that the web view reports only by its own press', async () => {
    await openPage();
    listenOn('hud');
    keyDown('Super', 'OSLeft');
    keyDown('F8', 'F8');
    await settle();
    expect(argsOf('set_hotkeys')).toEqual([{ keys: keysOf(hotkeyRows({ hud: 'Super+F8' })) }]);
    // Released before the key: no Super.
    listenOn('mark');
    keyDown('Super', 'OSLeft');
    fireEvent.keyUp(document.body, { key: 'Super', code: 'OSLeft' });
    keyDown('F7', 'F7');
    await settle();
    expect(argsOf('set_hotkeys')[1]).toEqual({ keys: keysOf(hotkeyRows({ mark: 'F7' })) });
  });

  it('builds a second change on the first while the program has not answered', async () => {
    bridge.answer('set_hotkeys', { hang: true });
    await openPage();
    listenOn('fold');
    keyDown('F1', 'F1');
    listenOn('call');
    keyDown('F2', 'F2');
    await settle();
    expect(argsOf('set_hotkeys')).toEqual([{ keys: keysOf(hotkeyRows({ fold: 'F1' })) }, { keys: keysOf(hotkeyRows({ fold: 'F1', call: 'F2' })) }]);
  });

  it('after a failed set_hotkeys keeps the rows and has stored the map all the same', async () => {
    bridge.answer('set_hotkeys', { error: 'refused' });
    await openPage();
    listenOn('fold');
    keyDown('F1', 'F1');
    await settle();
    expect(logged('[selvanite] set hotkeys')).toEqual([['[selvanite] set hotkeys', 'refused']]);
    expect(fieldOf('fold').value).toBe('');
    expect(stored('track_hotkeys')).toEqual([keysOf(hotkeyRows({ fold: 'F1' }))]);
  });
});
