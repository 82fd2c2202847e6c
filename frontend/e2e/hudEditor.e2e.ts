// The HUD editor in Chromium, signed in against the hosted-service stand-in: the preview follows a
// chip while it is dragged, and the line builder's layout on both sides of the narrow width.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { fakeCalls } from './support/browser';
import { mainScript, PLAYER, signInByPassword } from './support/mainPage';
import { useSignInSuite } from './support/suite';
import { openWithApi, routeOf, type ApiCall } from './support/webService';

const suite = useSignInSuite();

const NODES = {
  '': { R: 1, C: 1, F: 1 },
  R: { R: 1, C: 1, F: 1 },
  RC: { R: 1 },
  'RC-': { X: 1, B: 1 },
  'RC-X': { X: 1, B: 1 },
  'RC-XB': { F: 1, C: 1, R: 1 },
  'RC-XBC': {},
  'RC-XBC-': { X: 1, B: 1 },
};
const PREVIEW = {
  opponent: { name: 'Sample', opp: 'sample', site: 'winamax', hands: 300, stats: { vpip: [31, 93, 300], pfr: [22, 66, 300] } },
  reference: { vpip: 0.25 },
};

function answer(call: ApiCall) {
  const route = routeOf(call.path);
  if (route === '/api/stats/hud/nodes') return { json: { nodes: NODES, stats: ['vpip', 'pfr', 'hands'] } };
  if (route === '/api/stats/hud/preview') return { json: PREVIEW };
  // The main window's other figures (today's hands, the games played): none.
  return { json: [] };
}

async function openEditor(viewport = { width: 1280, height: 860 }): Promise<Page> {
  // The player's default HUD has two rows.
  suite.service.tables.user_viewer_prefs.push({
    user_id: suite.service.userId(PLAYER.email),
    key: 'track_huds',
    payload: [{ id: 'default', name: 'Default', format: '', card_game: '', table_size: '', stats: [], rows: [['vpip', 'pfr'], ['hands']] }],
    updated_at: '2026-01-01T00:00:00Z',
  });
  suite.opened = await openWithApi(suite.browser, `${suite.served.origin}/track.html`, suite.service.url, mainScript(), answer, viewport);
  const { page } = suite.opened;
  await signInByPassword(page);
  await page.getByTestId('main-app').waitFor();
  await page.getByRole('button', { name: 'HUD', exact: true }).click();
  await page.getByTestId('panel-rows').waitFor();
  return page;
}

/** The cells of each row of the preview's panel. */
const previewRows = (page: Page) =>
  page
    .getByTestId('hud-preview')
    .locator('.hud-row')
    .evaluateAll((rows) => rows.map((r) => [...r.querySelectorAll<HTMLElement>('[data-stat]')].map((e) => e.dataset.stat)));

const centre = async (page: Page, selector: string) => {
  const box = (await page.locator(selector).boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
};

describe('the HUD editor in the browser', () => {
  it('shows the rows of a chip drag in the preview while the chip moves, and stores them on the drop', async () => {
    const page = await openEditor();
    await expect.poll(() => previewRows(page)).toEqual([['vpip', 'pfr'], ['hands']]);

    const from = await centre(page, '[data-chip="hands"]');
    const over = await centre(page, '[data-chip="pfr"]');
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    // Past the drag threshold, still in its own row: the preview is unchanged.
    await page.mouse.move(from.x + 10, from.y, { steps: 2 });
    await expect.poll(() => previewRows(page)).toEqual([['vpip', 'pfr'], ['hands']]);
    // Over the first row: the chip goes before the nearest chip there, its old row empties.
    await page.mouse.move(over.x - 4, over.y, { steps: 5 });
    await expect.poll(() => previewRows(page)).toEqual([['vpip', 'hands', 'pfr']]);
    // Over the " Row" button's row: a new last row.
    const newRow = await centre(page, 'text=+ Row');
    await page.mouse.move(newRow.x, newRow.y, { steps: 5 });
    await expect.poll(() => previewRows(page)).toEqual([['vpip', 'pfr'], ['hands']]);
    await page.mouse.move(over.x - 4, over.y, { steps: 5 });
    await expect.poll(() => previewRows(page)).toEqual([['vpip', 'hands', 'pfr']]);
    // Nothing is stored before the drop.
    expect((await fakeCalls(page)).filter((c) => c.name === 'hud_defs' && JSON.stringify(c.args).includes('Cash · NLHE · All'))).toEqual([]);

    await page.mouse.up();
    // Dropped on its own new place: the rows are those the preview showed, without the emptied row.
    const stored = async () =>
      (await fakeCalls(page))
        .filter((c) => c.name === 'hud_defs')
        .map((c) => (c.args as { huds: Array<{ name: string; rows: string[][] }> }).huds)
        .filter((huds) => huds.length === 2)
        .map((huds) => huds[1]);
    await expect.poll(stored).toEqual([expect.objectContaining({ name: 'Cash · NLHE · All', rows: [['vpip', 'hands', 'pfr']] })]);
    await expect.poll(() => previewRows(page)).toEqual([['vpip', 'hands', 'pfr']]);
    expect(suite.opened!.problems).toEqual([]);
  }, 60_000);

  it('lays the line builder out in one strip, and below 600 px the frontier under the path', async () => {
    const page = await openEditor({ width: 600, height: 860 });
    await page.getByRole('button', { name: 'Add', exact: true }).first().click();
    await page.getByRole('menuitem', { name: 'Stat' }).click();
    const card = page.getByTestId('new-stat');
    const frontier = card.getByTestId('frontier');
    for (const word of ['Open', 'Call', 'Flop', 'Check', 'Bet', 'Call']) await frontier.getByRole('button', { name: word, exact: true }).click();
    await expect.poll(() => frontier.locator('[data-letter]').count()).toBe(0);

    const layout = () =>
      card.evaluate((root) => {
        const box = (e: Element) => e.getBoundingClientRect();
        const path = root.querySelector('[data-testid=line-path]')!;
        const columns = [...path.querySelectorAll<HTMLElement>('[data-step]')];
        const front = root.querySelector('[data-testid=frontier]')!;
        return {
          columnTops: [...new Set([...path.children].map((c) => Math.round(box(c).top)))],
          columnWidths: columns.map((c) => Math.round(box(c).width)),
          wordSizes: [...new Set(columns.map((c) => getComputedStyle(c.lastElementChild!).fontSize))],
          frontierBelow: box(front).top >= box(path).bottom,
          frontierWidth: Math.round(box(front).width),
          pathScrolls: path.scrollWidth > path.clientWidth,
          pathAtEnd: Math.abs(path.scrollLeft + path.clientWidth - path.scrollWidth) <= 1,
        };
      });

    // 600 px is still wide: 170 px columns and the frontier in the same strip.
    const wide = await layout();
    expect(wide.columnTops).toHaveLength(1);
    expect(wide.columnWidths).toEqual([170, 170, 170, 170, 170]);
    expect(wide.wordSizes).toEqual(['13px']);
    expect(wide.frontierBelow).toBe(false);
    expect(wide.frontierWidth).toBe(170);
    expect(wide.pathScrolls).toBe(false);

    await page.setViewportSize({ width: 599, height: 860 });
    await expect.poll(async () => (await layout()).frontierBelow).toBe(true);
    const narrow = await layout();
    expect(narrow.columnTops).toHaveLength(1);
    for (const width of [...narrow.columnWidths, narrow.frontierWidth]) {
      expect(width).toBeGreaterThanOrEqual(64);
      expect(width).toBeLessThanOrEqual(150);
    }
    expect(narrow.wordSizes).toEqual(['12px']);

    // A new street in the narrow strip: the path scrolls sideways and shows its end.
    await frontier.getByRole('button', { name: 'Turn' }).click();
    await expect.poll(async () => (await layout()).columnTops).toHaveLength(1);
    const dealt = await layout();
    expect(dealt.pathScrolls).toBe(true);
    await expect.poll(async () => (await layout()).pathAtEnd).toBe(true);
    expect(suite.opened!.problems).toEqual([]);
  }, 60_000);
});
