// The HUD editor in Chromium, signed in against the hosted-service stand-in: the preview follows a
// chip while it is dragged, the line builder's layout on both sides of the narrow width, the add
// menu's text field and rows, its first click however the field was left, and a preview panel
// wider than its stage.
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
  opponent: {
    name: 'Sample',
    opp: 'sample',
    site: 'winamax',
    hands: 300,
    stats: {
      vpip: [31, 93, 300],
      pfr: [22, 66, 300],
      threeb_pct: [8.5, 9, 106],
      fourbet_pct: [2.4, 1, 41],
      cbet_pct: [61.5, 24, 39],
      af: [2.7, 27, 10],
      wtsd: [28.1, 18, 64],
    },
  },
  reference: { vpip: 0.25 },
};

function answer(call: ApiCall) {
  const route = routeOf(call.path);
  if (route === '/api/stats/hud/nodes') return { json: { nodes: NODES, stats: ['vpip', 'pfr', 'hands'] } };
  if (route === '/api/stats/hud/preview') return { json: PREVIEW };
  // The main window's other figures (today's hands, the games played): none.
  return { json: [] };
}

const DEFAULT_HUD = { id: 'default', name: 'Default', format: '', card_game: '', table_size: '', stats: [], rows: [['vpip', 'pfr'], ['hands']] };

async function openEditor(viewport = { width: 1280, height: 860 }, hud: Record<string, unknown> = DEFAULT_HUD): Promise<Page> {
  // The player's default HUD has two rows unless the test gives another.
  suite.service.tables.user_viewer_prefs.push({
    user_id: suite.service.userId(PLAYER.email),
    key: 'track_huds',
    payload: [hud],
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

/**
 * The definitions handed to the native side by each save of the editor, in order: the default and
 * the scope's own (the main window's hand-over of the stored list at start holds the default alone).
 */
const savedLists = async (page: Page) =>
  (await fakeCalls(page))
    .filter((c) => c.name === 'hud_defs')
    .map((c) => (c.args as { huds: Array<Record<string, unknown>> }).huds)
    .filter((huds) => huds.length === 2);

/** The open add menu's top-left corner, or null while none is open. */
const menuCorner = (page: Page) =>
  page.evaluate(() => {
    const paper = document.querySelector('[role=menu]')?.closest('.MuiPaper-root');
    if (!paper) return null;
    const box = paper.getBoundingClientRect();
    return { x: Math.round(box.left), y: Math.round(box.top) };
  });

/** The bottom-left corner of the add button of a row (counted from 0). */
const addButtonCorner = async (page: Page, row: number) => {
  // By its label: while the menu is open, the page under it is hidden from the accessibility tree.
  const box = (await page.locator('[aria-label="Add"]').nth(row).boundingBox())!;
  return { x: Math.round(box.x), y: Math.round(box.y + box.height) };
};

/** Whether anything of a menu (its paper or its clear backdrop) is left in the page. */
const menuLeft = (page: Page) => page.evaluate(() => document.querySelectorAll('.MuiMenu-root, .MuiModal-root, .MuiBackdrop-root').length > 0);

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

  it('opens a focused text field from the add menu that stays until left, and stores nothing for an empty one', async () => {
    const page = await openEditor();
    const field = page.getByPlaceholder('Text');
    const focused = () => page.evaluate(() => document.activeElement?.getAttribute('placeholder') ?? null);

    // Left empty: the field goes and nothing is stored, not even the scope's own copy of the default.
    await page.getByRole('button', { name: 'Add', exact: true }).first().click();
    await page.getByRole('menuitem', { name: 'Text' }).click();
    await field.waitFor();
    await expect.poll(() => menuLeft(page)).toBe(false);
    expect(await focused()).toBe('Text');
    await page.getByText('Panel', { exact: true }).click();
    await field.waitFor({ state: 'detached' });

    // A double click on "Text" as the menu goes: one field, focused, which keeps what is typed.
    await page.getByRole('button', { name: 'Add', exact: true }).nth(1).click();
    await page.getByRole('menuitem', { name: 'Text' }).dblclick();
    await field.waitFor();
    await expect.poll(() => menuLeft(page)).toBe(false);
    expect(await field.count()).toBe(1);
    expect(await focused()).toBe('Text');
    await page.keyboard.type('Fish');
    await page.keyboard.press('Enter');
    await field.waitFor({ state: 'detached' });
    await page.locator('[data-chip]', { hasText: 'Fish' }).waitFor();

    // Every save holds the typed text, the first one included; none holds an empty text cell.
    const lists = await savedLists(page);
    expect(lists.length).toBeGreaterThan(0);
    for (const huds of lists) {
      const texts = Object.values(huds[1].texts as Record<string, string>);
      expect(texts).toHaveLength(1);
      expect('Fish'.startsWith(texts[0]) && texts[0] !== '').toBe(true);
    }
    const last = lists.at(-1)![1] as { rows: string[][]; texts: Record<string, string> };
    const [id] = Object.keys(last.texts);
    expect(last.rows).toEqual([
      ['vpip', 'pfr'],
      ['hands', id],
    ]);
    expect(last.texts[id]).toBe('Fish');
    expect(suite.opened!.problems).toEqual([]);
  }, 60_000);

  it('opens the add menu on the first click after a text field, however the field was left', async () => {
    const page = await openEditor();
    const field = page.getByPlaceholder('Text');
    // By its label: while the menu is open, the page under it is hidden from the accessibility tree.
    const firstAdd = page.locator('[aria-label="Add"]').first();
    const cases: Array<{ leave: 'a click on Add' | 'a click elsewhere' | 'Escape' | 'Enter' | 'Tab'; text: string }> = [
      { leave: 'a click on Add', text: '' },
      { leave: 'a click on Add', text: 'Fish' },
      { leave: 'a click elsewhere', text: '' },
      { leave: 'a click elsewhere', text: 'Reg' },
      { leave: 'Escape', text: '' },
      { leave: 'Enter', text: 'Nit' },
      { leave: 'Tab', text: 'Tag' },
    ];
    const opened: Record<string, boolean> = {};
    for (const { leave, text } of cases) {
      await firstAdd.click();
      await page.getByRole('menuitem', { name: 'Text' }).click();
      await field.waitFor();
      await expect.poll(() => menuLeft(page)).toBe(false);
      await page.keyboard.type(text);
      if (leave === 'a click elsewhere') await page.getByText('Panel', { exact: true }).click();
      else if (leave !== 'a click on Add') await page.keyboard.press(leave);
      if (leave !== 'a click on Add') await field.waitFor({ state: 'detached' });

      // One click on the row's Add: the menu opens at the button, wherever the field's going has put it.
      await firstAdd.click();
      const corner = async () => JSON.stringify(await menuCorner(page)) === JSON.stringify(await addButtonCorner(page, 0));
      opened[`${leave}, ${text ? 'typed' : 'empty'}`] = await expect
        .poll(corner)
        .toBe(true)
        .then(
          () => true,
          () => false,
        );
      await page.keyboard.press('Escape');
      await expect.poll(() => menuLeft(page)).toBe(false);
    }
    expect(opened).toEqual(Object.fromEntries(Object.keys(opened).map((name) => [name, true])));
    expect(Object.keys(opened)).toHaveLength(cases.length);

    // What was typed is stored, in order, and no empty text.
    await expect
      .poll(async () => {
        const last = (await savedLists(page)).at(-1)?.[1] as { rows: string[][]; texts: Record<string, string> } | undefined;
        return last ? last.rows[0].slice(2).map((id) => last.texts[id]) : null;
      })
      .toEqual(['Fish', 'Reg', 'Nit', 'Tag']);
    expect(suite.opened!.problems).toEqual([]);
  }, 120_000);

  it('keeps the add menu open on a row inserted above or below, and leaves nothing behind when that row goes', async () => {
    const page = await openEditor();
    const rows = page.getByTestId('chip-row');

    // Below the last row: the menu stands at the new row's add button.
    await page.getByRole('button', { name: 'Add', exact: true }).nth(1).click();
    await page.getByRole('menuitem', { name: 'Row below' }).click();
    await expect.poll(() => rows.count()).toBe(3);
    await expect.poll(() => menuCorner(page)).toEqual(await addButtonCorner(page, 2));

    // Above the new row: the menu moves to the row inserted there.
    await page.getByRole('menuitem', { name: 'Row above' }).click();
    await expect.poll(() => rows.count()).toBe(4);
    await expect.poll(() => menuCorner(page)).toEqual(await addButtonCorner(page, 2));

    // Dismissed, then both empty rows removed: no menu opens by itself and nothing takes the clicks.
    await page.keyboard.press('Escape');
    await expect.poll(() => menuLeft(page)).toBe(false);
    await page.getByRole('button', { name: 'Remove the row' }).nth(1).click();
    await expect.poll(() => rows.count()).toBe(3);
    await page.getByRole('button', { name: 'Remove the row' }).click();
    await expect.poll(() => rows.count()).toBe(2);
    expect(await menuLeft(page)).toBe(false);
    await page.getByRole('button', { name: 'Add', exact: true }).first().click({ timeout: 5_000 });
    await expect.poll(() => menuCorner(page)).toEqual(await addButtonCorner(page, 0));
    await page.keyboard.press('Escape');

    const lists = await savedLists(page);
    expect(lists.map((huds) => huds[1].rows)).toEqual([
      [['vpip', 'pfr'], ['hands'], []],
      [['vpip', 'pfr'], ['hands'], [], []],
      [['vpip', 'pfr'], ['hands'], []],
      [['vpip', 'pfr'], ['hands']],
    ]);
    expect(suite.opened!.problems).toEqual([]);
  }, 60_000);

  it('shows a preview panel wider than its stage whole, drawn smaller, and a narrow one at its size', async () => {
    const wide = ['vpip', 'pfr', 'threeb_pct', 'fourbet_pct', 'cbet_pct', 'af', 'wtsd', 'hands'];
    const looks = Object.fromEntries(wide.filter((c) => c !== 'hands').map((c) => [c, { label: true }]));
    const page = await openEditor(undefined, { ...DEFAULT_HUD, rows: [['name'], wide], looks });
    const panel = page.getByTestId('hud-preview').locator('.hud-panel');
    await expect.poll(() => panel.locator('[data-stat]').count()).toBe(8);
    await page.evaluate(() => document.fonts.ready);

    const fit = () =>
      page.getByTestId('hud-preview').evaluate((stage) => {
        const panelElement = stage.querySelector<HTMLElement>('.hud-panel')!;
        const s = stage.getBoundingClientRect();
        const p = panelElement.getBoundingClientRect();
        return {
          inside: p.left >= s.left - 0.5 && p.right <= s.right + 0.5 && p.top >= s.top - 0.5 && p.bottom <= s.bottom + 0.5,
          laidOut: panelElement.offsetWidth,
          drawn: p.width,
          centred: Math.abs(p.left - s.left - (s.right - p.right)) <= 1,
        };
      });
    await expect.poll(async () => (await fit()).inside).toBe(true);
    const scaled = await fit();
    // Wider than the stage: drawn smaller, whole, in the middle.
    expect(scaled.laidOut).toBeGreaterThan(250);
    expect(scaled.drawn).toBeLessThan(scaled.laidOut);
    expect(scaled.centred).toBe(true);

    // A narrow panel keeps its size.
    await page.getByRole('button', { name: 'Templates' }).click();
    await page.getByRole('menuitem', { name: 'Basic' }).click();
    await expect.poll(() => panel.locator('[data-stat]').count()).toBe(3);
    await expect
      .poll(async () => {
        const narrow = await fit();
        return narrow.inside && Math.abs(narrow.drawn - narrow.laidOut) < 0.5;
      })
      .toBe(true);
    expect(suite.opened!.problems).toEqual([]);
  }, 60_000);
});
