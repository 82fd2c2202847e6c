import type { Page, Route } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { SETTINGS_WAITING } from '../src/lib/status';
import { hotkeyRows, tablesView } from '../src/pages/tables/testing/fixtures';
import { answerWith, fakeCalls } from './support/browser';
import { mainScript, openMainPage, PLAYER, signInByPassword } from './support/mainPage';
import { useSignInSuite } from './support/suite';

const suite = useSignInSuite();

const ok = (value: unknown) => ({ ok: value });
const GRID = { cells: { 'DP-1': 4, 'HDMI-1': 2 }, auto: true, pop: true, hover: false };
const TABLES = [
  { rect: [0, 0, 960, 540] as [number, number, number, number], title: 'Winamax Table 1', playing: true, turn: true },
  { rect: [-1920, 0, 1920, 1080] as [number, number, number, number], title: 'Watching a final table', playing: false },
];

async function tablesPage(viewport = { width: 1280, height: 860 }, answers: Record<string, unknown> = {}) {
  const script = mainScript({
    tables_view: ok(tablesView(GRID, TABLES)),
    hotkeys: ok(hotkeyRows()),
    set_hotkeys: ok(hotkeyRows({ fold: 'Ctrl+Alt+KeyU' })),
    hotkeys_pause: ok(null),
    ...(answers as Record<string, { ok: unknown }>),
  });
  suite.opened = await openMainPage(suite.browser, suite.served.origin, suite.service.url, script, viewport);
  const { page } = suite.opened;
  await signInByPassword(page);
  await page.getByTestId('main-app').waitFor();
  await page.getByRole('button', { name: 'Tables', exact: true }).click();
  await page.getByTestId('page-tables').waitFor();
  return page;
}

const callsOf = async (page: Page, name: string) => (await fakeCalls(page)).filter((c) => c.name === name);

describe('the Tables page in the browser', () => {
  it('numbers the secondary screen on the left 1, on the map and in the rows', async () => {
    const page = await tablesPage();
    await expect.poll(() => page.getByTestId('screen-row').count()).toBe(2);
    expect(await page.getByTestId('screen-size').allTextContents()).toEqual(['1920×1080', '1920×1080 · Main']);
    const boxes = await page
      .getByTestId('map-screen')
      .evaluateAll((all) => all.map((box) => ({ number: (box as HTMLElement).dataset.number, x: box.getBoundingClientRect().x })));
    expect(boxes.map((b) => b.number)).toEqual(['1', '2']);
    expect(boxes[0].x).toBeLessThan(boxes[1].x);
    // The map is as wide as its card and the whole desktop fits it.
    const map = await page.getByTestId('screen-map').boundingBox();
    const right = await page.getByTestId('map-screen').nth(1).boundingBox();
    expect(right!.x + right!.width).toBeCloseTo(map!.x + map!.width, 0);
    expect(await page.getByTestId('map-cell').count()).toBe(6);
    // The bar keeps to the right end of the title bar, by the window buttons.
    const place = await page.getByRole('button', { name: 'Place tables' }).boundingBox();
    const minimize = await page.getByRole('button', { name: 'Minimize' }).boundingBox();
    expect(minimize!.x - (place!.x + place!.width)).toBeLessThan(60);
    expect(suite.opened!.problems).toEqual([]);
  });

  it('draws the tables off the page: the played one plain and waiting, the observed one dimmed, and moves them as polls do', async () => {
    const page = await tablesPage();
    const layer = page.getByRole('img', { name: '2 open tables' });
    await layer.waitFor();
    const box = (await layer.boundingBox())!;
    const scale = box.width / 3840;
    // The colours of the layer's pixels in a desktop rectangle, read from a picture of the layer.
    const colours = async ([x, y, width, height]: number[]) => {
      const png = (await layer.screenshot()).toString('base64');
      return page.evaluate(
        async ({ png, area }) => {
          const image = new Image();
          image.src = `data:image/png;base64,${png}`;
          await image.decode();
          const canvas = new OffscreenCanvas(image.naturalWidth, image.naturalHeight);
          const context = canvas.getContext('2d')!;
          context.drawImage(image, 0, 0);
          const data = context.getImageData(area[0], area[1], area[2], area[3]).data;
          return Array.from({ length: data.length / 4 }, (_, i) => [data[4 * i], data[4 * i + 1], data[4 * i + 2]]);
        },
        { png, area: [x, y, width, height].map((v, i) => Math.round((i === 0 ? v + 1920 : v) * scale)) },
      );
    };
    const near = (rgb: number[], want: number[]) => rgb.every((c, i) => Math.abs(c - want[i]) <= 4);
    const accent = (rgb: number[]) => rgb[0] > 200 && rgb[1] < 160 && rgb[2] < 110;
    // Inside, below the text: the played table's paper, and the observed one's over its screen.
    expect((await colours([480, 400, 40, 40])).every((rgb) => near(rgb, [250, 250, 250]))).toBe(true);
    expect((await colours([-1000, 800, 40, 40])).every((rgb) => near(rgb, [240, 240, 241]))).toBe(true);
    // "To act" on the played table's second line, in the page's accent colour.
    const secondLine = [0, 14.3 / scale, 50 / scale, 14.3 / scale];
    expect((await colours(secondLine)).filter(accent).length).toBeGreaterThan(10);
    // The next poll moves the table to the cell below and right, no longer waiting.
    const moved = [{ ...TABLES[0], rect: [960, 540, 960, 540] as (typeof TABLES)[0]['rect'], turn: false }, TABLES[1]];
    await answerWith(page, 'tables_view', ok(tablesView(GRID, moved)));
    await expect.poll(async () => (await colours([960 + 480, 540 + 400, 40, 40])).every((rgb) => near(rgb, [250, 250, 250]))).toBe(true);
    expect((await colours([480, 400, 40, 40])).some((rgb) => near(rgb, [250, 250, 250]))).toBe(false);
    expect((await colours([960, 540 + 14.3 / scale, 50 / scale, 14.3 / scale])).filter(accent)).toEqual([]);
    // The title of the table under the mouse is the tooltip.
    await page.mouse.move(box.x + 1400 * scale + 1920 * scale, box.y + 700 * scale);
    await expect.poll(() => layer.getAttribute('title')).toBe('Winamax Table 1');
    expect(suite.opened!.problems).toEqual([]);
  });

  it('polls every 500 ms while shown and stops when another page is chosen', async () => {
    const page = await tablesPage();
    const asked = async () => (await callsOf(page, 'tables_view')).length;
    const first = await asked();
    await page.waitForTimeout(1600);
    const later = await asked();
    expect(later - first).toBeGreaterThanOrEqual(2);
    expect(later - first).toBeLessThanOrEqual(5);
    await page.getByRole('button', { name: 'Database', exact: true }).click();
    await page.waitForTimeout(200);
    const left = await asked();
    await page.waitForTimeout(1500);
    expect(await asked()).toBe(left);
  });

  it.each([
    { width: 1000, columns: 1 },
    { width: 1600, columns: 3 },
  ])('lays the hotkey rows out in columns of at least 340 px at $width px', async ({ width, columns }) => {
    const page = await tablesPage({ width, height: 900 });
    await page.locator('[data-testid=hotkey-row][data-action=mark]').waitFor();
    const rows = await page.getByTestId('hotkey-row').evaluateAll((all) =>
      all.map((row) => {
        const box = row.getBoundingClientRect();
        return { action: (row as HTMLElement).dataset.action!, x: Math.round(box.x), y: Math.round(box.y), width: box.width };
      }),
    );
    const of = (action: string) => rows.find((r) => r.action === action)!;
    const lefts = [...new Set(rows.map((r) => r.x))];
    expect(lefts).toHaveLength(columns);
    for (const row of rows) expect(row.width).toBeGreaterThanOrEqual(340);
    // next_slot and size_1 begin a line in the first column.
    expect(of('next_slot').x).toBe(of('mark').x);
    expect(of('next_slot').y).toBeGreaterThan(of('mark').y);
    expect(of('size_1').x).toBe(of('fold').x);
    expect(of('size_1').y).toBeGreaterThan(of('fold').y);
    if (columns > 1) expect(of('prev_slot').y).toBe(of('next_slot').y);
  });

  it('binds Ctrl+Alt+U typed into a field, stores it in the hosted settings and shows it', async () => {
    const page = await tablesPage();
    const field = page.locator('[data-testid=hotkey-row][data-action=fold]').getByLabel('Hotkey');
    await field.click();
    await expect.poll(async () => (await callsOf(page, 'hotkeys_pause')).map((c) => c.args)).toEqual([{ on: true }]);
    await page.keyboard.down('Control');
    await page.keyboard.down('Alt');
    await page.keyboard.press('KeyU');
    await page.keyboard.up('Alt');
    await page.keyboard.up('Control');
    const keys = Object.fromEntries(hotkeyRows({ fold: 'Ctrl+Alt+KeyU' }).map((r) => [r.action, r.key]));
    await expect.poll(async () => (await callsOf(page, 'set_hotkeys')).map((c) => c.args)).toEqual([{ keys }]);
    expect((await callsOf(page, 'hotkeys_pause')).map((c) => c.args)).toEqual([{ on: true }, { on: false }]);
    await expect.poll(() => field.inputValue()).toBe('Ctrl+Alt+U');
    const userId = suite.service.userId(PLAYER.email);
    await expect
      .poll(() => suite.service.tables.user_viewer_prefs.filter((r) => r.user_id === userId && r.key === 'track_hotkeys').map((r) => r.payload))
      .toEqual([keys]);
    expect(suite.opened!.problems).toEqual([]);
  });

  it('keeps a switch turned while the settings service is down, says so, and stores it once the service answers, across a reload', async () => {
    const page = await tablesPage();
    const { context } = suite.opened!;
    const userId = suite.service.userId(PLAYER.email);
    const stored = () =>
      suite.service.tables.user_viewer_prefs.filter((r) => r.user_id === userId && r.key === 'track_tables').map((r) => (r.payload as { pop?: boolean }).pop);
    const writes = /\/rest\/v1\/user_viewer_prefs/;
    const down = (route: Route) => (route.request().method() === 'POST' ? route.abort('connectionrefused') : route.fallback());
    await context.route(writes, down);
    await page.getByLabel('POP', { exact: true }).click();
    const line = page.getByTestId('status-line');
    await expect.poll(() => line.textContent()).toBe(SETTINGS_WAITING);
    expect(stored()).not.toContain(false);

    // A new page while the service still refuses: the switch it hands to the program is the player's.
    await page.reload();
    await page.getByTestId('main-app').waitFor();
    await expect.poll(async () => (await callsOf(page, 'tables_grid')).map((c) => (c.args as { grid: { pop: boolean } }).grid.pop)).toEqual([false]);
    await expect.poll(() => line.textContent()).toBe(SETTINGS_WAITING);

    await context.unroute(writes, down);
    await expect.poll(stored, { timeout: 30_000 }).toEqual([false]);
    await expect.poll(() => line.textContent()).not.toBe(SETTINGS_WAITING);
  });
});
