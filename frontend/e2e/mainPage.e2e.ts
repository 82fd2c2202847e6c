import { describe, expect, it } from 'vitest';
import { emitEvent, fakeCalls } from './support/browser';
import { textsOutside } from './support/boxes';
import { mainScript, openMainPage, PLAYER, signInByPassword, STATUS } from './support/mainPage';
import { useSignInSuite } from './support/suite';

const suite = useSignInSuite();

const HAND_OVER = ['set_session', 'set_hud', 'hud_layout', 'hud_defs', 'tables_grid', 'set_hotkeys'];

async function signedIn(script = mainScript(), viewport?: { width: number; height: number }) {
  suite.opened = await openMainPage(suite.browser, suite.served.origin, suite.service.url, script, viewport);
  await signInByPassword(suite.opened.page);
  await suite.opened.page.getByTestId('main-app').waitFor();
  // The first page is a chunk of its own: its title bar replaces the frame's empty one.
  await suite.opened.page.getByTestId('filter-bar').waitFor();
  return suite.opened;
}

const handOver = async () => (await fakeCalls(suite.opened!.page)).filter((c) => HAND_OVER.includes(c.name)).map((c) => [c.name, c.args] as const);

function store(key: string, payload: unknown) {
  suite.service.tables.user_viewer_prefs.push({ user_id: suite.service.userId(PLAYER.email), key, payload, updated_at: '2026-01-01T00:00:00Z' });
}
function storeToggle(key: string, on: boolean) {
  suite.service.tables.user_grid_settings.push({
    user_id: suite.service.userId(PLAYER.email),
    grid_key: key,
    column_ids: [on ? '__gto_true__' : '__gto_false__'],
    updated_at: '2026-01-01T00:00:00Z',
  });
}

describe('the hand-over at mount', () => {
  it('sends the defaults for a player with nothing stored, and no grid or hotkeys', async () => {
    await signedIn();
    await expect.poll(async () => (await handOver()).map(([name]) => name).sort()).toEqual(['hud_defs', 'hud_layout', 'set_hud', 'set_session']);
    const sent = Object.fromEntries(await handOver());
    expect(sent.set_hud).toEqual({ on: true });
    expect(sent.hud_layout).toEqual({ layout: {} });
    expect(sent.hud_defs).toEqual({
      huds: [{ id: 'default', name: 'Default', format: '', card_game: '', table_size: '', stats: [], rows: [['vpip', 'pfr', 'hands']] }],
    });
  });

  it('hands over what is stored, and the stored HUD switch after the default', async () => {
    const grid = { cells: { 'DP-1': 4 }, auto: true, pop: false, hover: true };
    store('track_hud_layout', { stats: [['vpip', 'alias', '3bet']], 'seat:0': [[1, 2]] });
    store('track_huds', [{ id: 'mtt', name: 'MTT', icon: 'x', rows: [['vpip', 'alias'], ['alias']] }]);
    store('track_tables', grid);
    store('track_hotkeys', { fold: 'F1' });
    storeToggle('track_hud', false);
    await signedIn();
    await expect.poll(async () => (await handOver()).filter(([n]) => n === 'set_hud').map(([, a]) => a)).toEqual([{ on: true }, { on: false }]);
    await expect.poll(async () => (await handOver()).length).toBe(7);
    const sent = Object.fromEntries(await handOver());
    expect(sent.hud_layout).toEqual({ layout: { stats: [['vpip', 'alias', '3bet']], 'seat:0': [[1, 2]] } });
    expect(sent.hud_defs).toEqual({
      huds: [
        { id: 'default', name: 'Default', format: '', card_game: '', table_size: '', stats: [], rows: [['vpip', '3bet']] },
        { id: 'mtt', name: 'MTT', rows: [['vpip']] },
      ],
    });
    expect(sent.tables_grid).toEqual({ grid });
    expect(sent.set_hotkeys).toEqual({ keys: { fold: 'F1' } });
    expect((await handOver())[0]?.[0]).toBe('set_session');
  });

  it('sends nothing for a setting whose read failed, and goes on with the others', async () => {
    store('track_tables', { cells: {}, auto: false, pop: true, hover: false });
    suite.service.fault('GET /rest/v1/user_viewer_prefs?select=payload&user_id=', { status: 500 });
    await signedIn();
    // The HUDs that could not be read are not replaced by the default alone.
    await expect.poll(() => suite.opened!.problems.some((p) => p.startsWith('console: [selvanite] HUDs not read'))).toBe(true);
    expect((await handOver()).map(([name]) => name).sort()).toEqual(['set_hud', 'set_session']);
    expect(suite.opened!.problems.some((p) => p.startsWith('console: [selvanite] HUD layout not read'))).toBe(true);
    expect(suite.opened!.problems.some((p) => p.startsWith('console: [selvanite] tables grid not read'))).toBe(true);
  });
});

describe('the frame', () => {
  it.each([
    { width: 959, expanded: false },
    { width: 960, expanded: true },
  ])('the sidebar at $width px is expanded: $expanded, and follows the player once chosen', async ({ width, expanded }) => {
    const { page, context } = await signedIn(mainScript(), { width, height: 800 });
    const state = () => page.getByTestId('sidebar').getAttribute('data-expanded');
    expect(await state()).toBe(String(expanded));
    await page.getByRole('button', { name: expanded ? 'Collapse sidebar' : 'Expand sidebar' }).click();
    expect(await state()).toBe(String(!expanded));
    await page.setViewportSize({ width: expanded ? 700 : 1400, height: 800 });
    await page.waitForTimeout(100);
    expect(await state()).toBe(String(!expanded));
    void context;
  });

  it('shows the footer status, the folders and the marked hands', async () => {
    const { page } = await signedIn();
    await expect.poll(() => page.getByTestId('status-line').textContent()).toBe('Synced 2 min ago');
    expect(await page.getByTestId('marked-hands').textContent()).toBe('★ 3+2');
    expect(await page.getByTestId('version').textContent()).toBe('v0.1.3');
    await page.getByRole('button', { name: 'Auto import' }).click();
    const rows = page.getByTestId('folder-row');
    await expect.poll(() => rows.allTextContents()).toEqual(['Winamaxacc1 · acc2', 'my hands']);
    await rows.nth(1).getByRole('button', { name: 'Remove' }).click();
    await expect.poll(async () => (await fakeCalls(page)).filter((c) => c.name === 'remove_folder').map((c) => c.args)).toEqual([{ path: '/home/p/my hands' }]);
  });

  it('says in the Auto import list which open tables have no hand-history folder, and how to add one', async () => {
    const { page } = await signedIn(mainScript({ status: { ok: { ...STATUS, rooms_without_folder: ['PokerStars'] } } }));
    await page.getByRole('button', { name: 'Auto import' }).click();
    await expect
      .poll(() => page.getByTestId('room-without-folder').allTextContents())
      .toEqual([
        "PokerStars tables are open, but no PokerStars hand-history folder was found, so their hands reach neither the HUD nor your database. Look up in the PokerStars client's settings where it saves hand histories, then add that folder with Add a folder.",
      ]);
  });

  it('says in plain words that sync could not reach the service, the technical text in the tooltip, inside the footer at the smallest width', async () => {
    const offline = "Offline (Failed to connect to 127.0.0.1 port 39481 after 0 ms: Couldn't connect to server)";
    const { page } = await signedIn(mainScript({ status: { ok: { ...STATUS, error: offline } } }));
    const line = page.getByTestId('status-line');
    await expect.poll(() => line.textContent()).toBe("Can't reach the Tavelrune service. Check your connection and try again.");
    await page.setViewportSize({ width: 720, height: 480 });
    expect(await textsOutside(page.getByTestId('status-footer'))).toEqual([]);
    await line.hover();
    await expect.poll(() => page.getByRole('tooltip').textContent()).toBe(`Can't reach the Tavelrune service. Check your connection and try again.${offline}`);
  });

  it('keeps the last status when a reply has the wrong shape, and shows a busy sync', async () => {
    const script = mainScript({ status: [{ ok: { ...STATUS, busy: true, error: 'disk full' } }, { ok: 'nonsense' }] });
    const { page } = await signedIn(script);
    await expect.poll(() => page.getByTestId('status-line').textContent()).toBe('Syncing…');
    expect(await page.getByRole('button', { name: 'Sync now' }).isDisabled()).toBe(true);
    await page.waitForTimeout(3500);
    expect(await page.getByTestId('status-line').textContent()).toBe('Syncing…');
    expect(await page.getByTestId('main-app').count()).toBe(1);
  });

  it('flips the HUD switch once per hud-toggle, also twice in a row', async () => {
    const { page } = await signedIn();
    await expect.poll(async () => (await fakeCalls(page)).filter((c) => c.name === 'set_hud').length).toBe(1);
    await emitEvent(page, 'hud-toggle');
    await expect.poll(async () => (await fakeCalls(page)).filter((c) => c.name === 'set_hud').map((c) => c.args)).toEqual([{ on: true }, { on: false }]);
    await page.evaluate(() => {
      const fake = (window as unknown as { __SELVANITE_FAKE__: { emit(e: string): void } }).__SELVANITE_FAKE__;
      fake.emit('hud-toggle');
      fake.emit('hud-toggle');
      fake.emit('hud-toggle');
    });
    await expect.poll(() => page.getByRole('checkbox', { name: 'HUD' }).isChecked()).toBe(true);
    // The setting is written once the toggles have been still for a while; only the last one lands.
    const stored = () => suite.service.tables.user_grid_settings.filter((r) => r.grid_key === 'track_hud').map((r) => r.column_ids);
    await expect.poll(stored).toEqual([['__gto_true__']]);
  });
});

describe('moving and sizing the window', () => {
  const windowCalls = async () =>
    (await fakeCalls(suite.opened!.page))
      .filter((c) => /plugin:window\|(start_dragging|toggle_maximize|minimize|start_resize_dragging)/.test(c.name))
      .map((c) => c.name);

  it('drags from free title-bar space and toggles maximised on a double click', async () => {
    const { page } = await signedIn();
    const bar = await page.getByTestId('title-bar').boundingBox();
    await page.mouse.move(bar!.x + 200, bar!.y + 20);
    await page.mouse.down();
    await page.mouse.up();
    await page.mouse.dblclick(bar!.x + 200, bar!.y + 20);
    await expect.poll(windowCalls).toEqual(['plugin:window|start_dragging', 'plugin:window|start_dragging', 'plugin:window|toggle_maximize']);
  });

  it.each([
    { move: 2, expected: ['plugin:window|minimize'] },
    { move: 8, expected: ['plugin:window|start_dragging'] },
  ])('a press on a title-bar button moved $move px gives $expected', async ({ move, expected }) => {
    const { page } = await signedIn();
    const button = await page.getByTestId('title-bar').getByRole('button', { name: 'Minimize' }).boundingBox();
    await page.mouse.move(button!.x + 10, button!.y + 10);
    await page.mouse.down();
    await page.mouse.move(button!.x + 10 + move, button!.y + 10, { steps: 4 });
    await page.mouse.up();
    await page.waitForTimeout(200);
    expect(await windowCalls()).toEqual(expected);
  });

  it('resizes from an edge and a corner', async () => {
    const { page } = await signedIn();
    await page.mouse.move(1278, 400);
    await page.mouse.down();
    await page.mouse.up();
    await page.mouse.move(1279, 859);
    await page.mouse.down();
    await page.mouse.up();
    await expect
      .poll(async () => (await fakeCalls(page)).filter((c) => c.name === 'plugin:window|start_resize_dragging').map((c) => c.args))
      .toEqual([{ value: 'East' }, { value: 'SouthEast' }]);
  });
});
