// The shared tree table in Chromium, measured: the breakdown's headers over their own columns at
// the main window's usual widths (a card under 900 px included, its table scrolled sideways
// under them) with the title bar's controls on one line, and the opponent
// window's postflop view fitting its window, every row clear of the header; both in the pages' one font.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { mainScript, signInByPassword } from './support/mainPage';
import { risingCurve } from './support/results';
import { useSignInSuite } from './support/suite';
import { openWithApi, routeOf, type ApiCall } from './support/webService';

const suite = useSignInSuite();

const stakes = ['NL2', 'NL10', 'NL25', 'NL50', 'NL100', 'NL500'].flatMap((stake, i) =>
  ['No Ante', 'Ante'].map((game, j) => ({
    stake,
    site: 'Winamax',
    game,
    hands: 123_456 + i * 1000 + j,
    vpip: 24.5,
    pfr: 19.5,
    won: -1234.56 + i * 10,
    won_bb: -12_345,
    won_ev: 2345.67,
    won_ev_bb: 23_456,
    currency: 'EUR',
  })),
);

const chart = risingCurve(50);

function dataService(call: ApiCall) {
  const route = routeOf(call.path);
  if (route === '/api/hand-stats/chart') return { json: chart };
  if (route === '/api/hand-stats/results') return { json: /group_by=session/.test(call.path) ? [] : stakes };
  if (route === '/api/stats/games') return { json: { games: [] } };
  if (route === '/api/hand-stats/hands') return { json: { hands: [] } };
  if (route === '/api/stats/hud/scale') return { json: { blue: 0.2, red: 0.4 } };
  return undefined;
}

interface Fit {
  /** Per column: how far the header's box stands from its column's box, left and right edges, and whether its text leaves the box. */
  offsets: Array<{ id: string; left: number; right: number; clipped: boolean }>;
  /** Headers that reach past the table's right edge. */
  outside: string[];
  /** The title bar's controls: how far apart their middles are, and the tallest. */
  controlsSpread: number;
  controlsHeight: number;
  /** Rows whose middle, on screen, lies under the table's own headers. */
  covered: string[];
  /** Something scrolls sideways. */
  sideways: boolean;
}

/** Where the headers and columns of a tree table stand, read from the page's boxes. */
function measure(page: Page, testId: string): Promise<Fit> {
  return page.getByTestId(testId).evaluate((grid) => {
    const row = grid.querySelector<HTMLElement>('[data-testid=tree-row]')!;
    const cells = [...row.children] as HTMLElement[];
    const heads = [...grid.querySelectorAll<HTMLElement>('[data-column-head]')];
    const box = grid.querySelector('table')!.getBoundingClientRect();
    const offsets = heads.map((head) => {
      const id = head.getAttribute('data-column-head')!;
      const index = Number(head.getAttribute('data-column-index'));
      const column = cells[index].getBoundingClientRect();
      const at = head.getBoundingClientRect();
      const text = document.createRange();
      text.selectNodeContents(head);
      const label = text.getBoundingClientRect();
      const clipped = label.left < at.left - 1 || label.right > at.right + 1 || head.scrollWidth > head.clientWidth + 1;
      return { id, left: at.left - column.left, right: at.right - column.right, clipped };
    });
    const outside = heads.filter((head) => head.getBoundingClientRect().right > box.right + 1).map((head) => head.getAttribute('data-column-head')!);
    const controls = [...grid.querySelectorAll<HTMLElement>('[data-testid=tree-title-bar] button')].filter((b) => !b.closest('[data-column-head]'));
    const middles = controls.map((b) => {
      const at = b.getBoundingClientRect();
      return (at.top + at.bottom) / 2;
    });
    const covered = ([...grid.querySelectorAll('[data-testid=tree-row]')] as HTMLElement[])
      .filter((r) => {
        const at = r.getBoundingClientRect();
        const y = (at.top + at.bottom) / 2;
        if (y < 0 || y > window.innerHeight) return false;
        const hit = document.elementFromPoint(at.left + 8, y);
        return hit !== null && hit.closest('[data-testid=tree-title-bar], thead') !== null;
      })
      .map((r) => r.getAttribute('data-id')!);
    let sideways = document.scrollingElement!.scrollWidth > document.scrollingElement!.clientWidth;
    for (const e of [grid, ...grid.querySelectorAll('*')] as HTMLElement[]) {
      const { overflowX } = getComputedStyle(e);
      if ((overflowX === 'auto' || overflowX === 'scroll') && e.scrollWidth > e.clientWidth) sideways = true;
    }
    for (let e = grid.parentElement; e; e = e.parentElement) {
      const { overflowX } = getComputedStyle(e);
      if ((overflowX === 'auto' || overflowX === 'scroll') && e.scrollWidth > e.clientWidth) sideways = true;
    }
    return {
      offsets,
      outside,
      controlsSpread: middles.length ? Math.max(...middles) - Math.min(...middles) : 0,
      controlsHeight: Math.max(0, ...controls.map((b) => b.getBoundingClientRect().height)),
      covered,
      sideways,
    };
  });
}

/** The type families of the page's elements other than its body's, each with the class of one element. */
const strayFonts = (page: Page) =>
  page.evaluate(() => {
    const body = getComputedStyle(document.body).fontFamily;
    const stray: Record<string, string> = {};
    for (const e of document.body.querySelectorAll('*')) {
      const family = getComputedStyle(e).fontFamily;
      if (family !== body) stray[family] ??= e.getAttribute('class') ?? e.tagName;
    }
    return stray;
  });

function expectOverColumns(fit: Fit, columns: string[]) {
  expect(fit.offsets.map((o) => o.id)).toEqual(expect.arrayContaining(columns));
  for (const o of fit.offsets) {
    expect.soft(Math.abs(o.left), `${o.id} left edge`).toBeLessThanOrEqual(1);
    expect.soft(Math.abs(o.right), `${o.id} right edge`).toBeLessThanOrEqual(1);
    expect.soft(o.clipped, `${o.id} cut`).toBe(false);
  }
  expect(fit.outside).toEqual([]);
}

describe('the breakdown table', () => {
  it.each([
    [1100, 760],
    [1280, 860],
    [1440, 900],
    [1920, 1080],
  ])(
    'stands each header over its column at %i×%i, the controls on one line',
    async (width, height) => {
      const opened = await openWithApi(suite.browser, `${suite.served.origin}/track.html`, suite.service.url, mainScript(), dataService, { width, height });
      suite.opened = opened;
      const { page } = opened;
      await signInByPassword(page);
      await page.getByTestId('breakdown').getByTestId('tree-row').nth(1).waitFor();
      await page
        .getByTestId('tree-title-bar')
        .getByRole('button', { name: /^Expand/ })
        .click();
      await expect.poll(async () => (await measure(page, 'breakdown')).offsets.length).toBeGreaterThanOrEqual(7);
      const fit = await measure(page, 'breakdown');
      expectOverColumns(fit, ['hands', 'vpip', 'pfr', 'won', 'won_ev', 'rate', 'rate_ev']);
      expect(fit.controlsSpread).toBeLessThanOrEqual(4);
      expect(fit.controlsHeight).toBeLessThanOrEqual(40);
      expect(fit.covered).toEqual([]);
      // One font: the table's cells and the curve's labels are in the page's own.
      await page.getByTestId('results-curve').locator('.MuiChartsAxis-tickLabel').first().waitFor();
      expect(await strayFonts(page)).toEqual({});
      if (fit.sideways) {
        // A table scrolled sideways takes its headers along.
        await page
          .getByTestId('breakdown')
          .locator('table')
          .evaluate((table) => table.parentElement!.scrollTo(150, 0));
        await expect.poll(async () => (await measure(page, 'breakdown')).offsets[0].left).toBeCloseTo(0, 0);
        expectOverColumns(await measure(page, 'breakdown'), ['stake', 'hands', 'rate_ev']);
      }
      expect(opened.problems).toEqual([]);
    },
    60_000,
  );
});

const POSTFLOP = {
  name: 'p 1',
  label: 'Fish',
  site: 'winamax',
  size: '6MAX',
  stat: 'Bet',
  postflop: Object.fromEntries(
    ['flop', 'turn', 'river'].flatMap((street, i) => [
      [`${street}_bet_pct`, [41.5 + i, 12_345, 29_876]],
      [`${street}_bet_ip_pct`, [51.5, 2345, 4567]],
      [`${street}_bet_oop_pct`, [31.5, 345, 1111]],
      [`${street}_raise_pct`, [8.5, 123, 1447]],
      [`${street}_fold_pct`, [48.5, 1234, 2544]],
      [`donk_${street}_pct`, [3.5, 12, 343]],
    ]),
  ),
};

describe('the opponent window’s postflop view', () => {
  it.each([
    [900, 430],
    [1100, 600],
  ])('fits %i×%i, every row clear of the header and each header over its column', async (width, height) => {
    const opened = await openWithApi(
      suite.browser,
      `${suite.served.origin}/opponent.html`,
      suite.service.url,
      { label: 'opponent', answers: { opponent_target: { ok: POSTFLOP } } },
      dataService,
      { width, height },
    );
    suite.opened = opened;
    const { page } = opened;
    await page.getByTestId('postflop-table').getByTestId('tree-row').first().waitFor();
    await page.getByRole('button', { name: 'Expand all' }).click();
    await expect.poll(async () => (await measure(page, 'postflop-table')).offsets.length).toBeGreaterThanOrEqual(3);
    const fit = await measure(page, 'postflop-table');
    expectOverColumns(fit, ['flop', 'turn', 'river']);
    expect(fit.covered).toEqual([]);
    expect(fit.sideways).toBe(false);
    expect(await page.getByTestId('postflop-table').locator('[data-column-head=river]').innerText()).toMatch(/^river$/i);
    expect(await strayFonts(page)).toEqual({});
    expect(opened.problems).toEqual([]);
  });
});
