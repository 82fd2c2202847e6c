// The results dashboard in Chromium, fed by a loopback web service: the curve drawn from a long
// chart reply and its legend, the breakdown's tabs, sorting and a long sessions list drawn a
// screenful at a time, a page that stays responsive when the player leaves it and comes back, and
// the hands drawer showing the columns chosen on the Hands page.
import type { Page } from 'playwright-core';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { handRow } from './support/hands';
import { mainScript, signInByPassword } from './support/mainPage';
import { openWithLoopbackService, startLoopbackWebService, type LoopbackWebService, type ServiceRequest } from './support/loopbackWebService';
import { useSignInSuite } from './support/suite';

const suite = useSignInSuite();
let service: LoopbackWebService;

const POINTS = 20_000;
const SESSIONS = 600;
const curve = Array.from({ length: POINTS }, (_, i) => {
  const won = Math.sin(i / 500) * 40 + i / 400;
  return {
    hand_num: i + 1,
    won,
    won_ev: won * 0.9,
    won_without_showdown: won / 2,
    won_bb: won * 50,
    won_ev_bb: won * 45,
    won_without_showdown_bb: won * 25,
    currency: 'EUR',
  };
});
const stakes = [
  { stake: '0.02/0.05', site: 'Winamax', game: 'No Ante', hands: 1200, vpip: 24, pfr: 19, won: 30, won_bb: 600, won_ev: 28, won_ev_bb: 560, currency: 'EUR' },
  { stake: '0.05/0.10', site: 'Winamax', game: 'No Ante', hands: 5000, vpip: 22, pfr: 18, won: -12, won_bb: -120, won_ev: 4, won_ev_bb: 40, currency: 'EUR' },
  { stake: '0.25/0.50', site: 'Winamax', game: 'No Ante', hands: 300, vpip: 20, pfr: 16, won: 80, won_bb: 160, won_ev: 60, won_ev_bb: 120, currency: 'EUR' },
];
const start = Date.UTC(2026, 10, 1) / 1000;
const sessions = Array.from({ length: SESSIONS }, (_, i) => ({
  session_start: start + i * 7200,
  session_end: start + i * 7200 + 3600,
  hands: 100 + (i % 50),
  won: (i % 7) - 3,
  won_bb: ((i % 7) - 3) * 20,
  won_ev: 0,
  won_ev_bb: 0,
  currency: 'EUR',
}));

let paged = false;

function answer(request: ServiceRequest) {
  if (request.path.startsWith('/api/hand-stats/chart')) return { json: curve };
  if (request.path.startsWith('/api/hand-stats/results')) {
    const group = /group_by=(\w+)/.exec(request.path)?.[1];
    return { json: group === 'session' ? sessions : group === 'stake' || group === 'stack' ? stakes : [] };
  }
  // The Hands page and the dashboard's drawer list the same few hands; or, paged, two pages of 30.
  if (request.path.startsWith('/api/hand-stats/hands')) {
    const offset = Number(/[?&]offset=(\d+)/.exec(request.path)?.[1] ?? 0);
    const more = paged && offset === 0;
    return { json: { hands: Array.from({ length: 30 }, (_, i) => handRow(offset + i)), has_more: more, next_offset: offset + 30 } };
  }
  return { json: { items: [] } };
}

beforeEach(async () => {
  paged = false;
  service = await startLoopbackWebService(answer);
});
afterEach(async () => {
  await service.close();
});

async function dashboard(): Promise<Page> {
  suite.opened = await openWithLoopbackService(suite.browser, `${suite.served.origin}/track.html`, suite.service.url, service, mainScript());
  const { page } = suite.opened;
  await signInByPassword(page);
  await page.getByTestId('main-app').waitFor();
  await page.getByTestId('breakdown').waitFor();
  return page;
}

const rowIds = (page: Page) => page.getByTestId('tree-row').evaluateAll((rows) => rows.map((r) => r.getAttribute('data-id')));
/** The hands of the top rows after the pinned first one, read back from their compact text ("6.5k"). */
const handsColumn = (page: Page) =>
  page.getByTestId('tree-row').evaluateAll((rows) =>
    rows
      .filter((r) => r.getAttribute('data-level') === '0')
      .slice(1)
      .map((r) => {
        const text = (r.children[1] as HTMLElement).innerText.trim();
        const scale = text.endsWith('M') ? 1e6 : text.endsWith('k') ? 1e3 : 1;
        return Number.parseFloat(text.replace(/,/g, '')) * scale;
      }),
  );

describe('the results dashboard in the browser', () => {
  it('draws the long curve thinned to the width, and lists the stakes with a three-state sort', async () => {
    const page = await dashboard();
    const drawn = page.getByTestId('results-curve');
    await expect.poll(() => drawn.getAttribute('data-points'), { timeout: 20_000 }).toMatch(/^\d+(,\d+)*$/);
    const points = (await drawn.getAttribute('data-points'))!.split(',').map(Number);
    const width = await drawn.evaluate((e) => e.clientWidth);
    // Every series is cut to a few points per pixel column, never the whole reply.
    for (const n of points) {
      expect(n).toBeGreaterThan(0);
      expect(n).toBeLessThanOrEqual(2 * width + 2);
    }
    expect(await page.getByTestId('tree-row').count()).toBeGreaterThan(0);

    // A legend click takes away that series' line alone, and a second one brings it back.
    const line = (key: string) => drawn.locator(`[data-curve-unit]:not([hidden]) path[data-series="${key}"]`);
    await expect.poll(() => line('won_ev').isVisible()).toBe(true);
    await page.getByTestId('legend-won_ev').click();
    await expect.poll(() => line('won_ev').isVisible()).toBe(false);
    expect(await line('won').isVisible()).toBe(true);
    await page.getByTestId('legend-won_ev').click();
    await expect.poll(() => line('won_ev').isVisible()).toBe(true);

    // The other unit's chart waits drawn and hidden; a series taken away in one unit is away in
    // the other once switched, its range drawn without it.
    const shown = drawn.locator('[data-curve-unit]:not([hidden])');
    await expect.poll(() => drawn.locator('[data-curve-unit]').count()).toBe(2);
    await page.getByTestId('legend-won').click();
    await page.getByRole('button', { name: 'bb', exact: true }).click();
    await expect.poll(() => shown.getAttribute('data-curve-unit')).toBe('bb');
    const top = async () => Number((await shown.getAttribute('data-range'))!.split(',')[1]);
    expect(await top()).toBeCloseTo(Math.max(...curve.map((p) => p.won_ev_bb)), 6);
    expect(await line('won').isVisible()).toBe(false);
    await page.getByTestId('legend-won').click();
    await expect.poll(top).toBeCloseTo(Math.max(...curve.map((p) => p.won_bb)), 6);
    await page.getByRole('button', { name: '€', exact: true }).click();
    await expect.poll(() => shown.getAttribute('data-curve-unit')).toBe('money');
    await expect.poll(top).toBeCloseTo(Math.max(...curve.map((p) => p.won)), 6);
    expect(await drawn.locator('[data-curve-unit]').count()).toBe(2);

    const sort = page.getByTestId('sort-hands');
    await sort.click();
    await expect.poll(() => sort.getAttribute('aria-sort')).toBe('ascending');
    const ascending = await handsColumn(page);
    expect(ascending.length).toBeGreaterThan(1);
    expect(ascending).toEqual([...ascending].sort((a, b) => a - b));
    await sort.click();
    await expect.poll(() => sort.getAttribute('aria-sort')).toBe('descending');
    const descending = await handsColumn(page);
    expect(descending).toEqual([...descending].sort((a, b) => b - a));
  }, 60_000);

  it('draws a long sessions list a screenful at a time, and stays responsive across leaving and coming back', async () => {
    const page = await dashboard();
    await page.getByRole('button', { name: 'Breakdown' }).click();
    await page.getByRole('menuitem', { name: 'Sessions' }).click();
    await expect.poll(() => page.getByTestId('tree-row').count()).toBeGreaterThan(0);
    const first = await rowIds(page);
    expect(first.length).toBeLessThan(SESSIONS / 4);

    // Scrolling the page's scroll area to the end brings the last sessions in.
    await page.getByTestId('breakdown').evaluate((grid) => {
      for (let e = grid.parentElement; e; e = e.parentElement) {
        if (/(auto|scroll)/.test(getComputedStyle(e).overflowY)) {
          e.scrollTop = e.scrollHeight;
          return;
        }
      }
    });
    await expect.poll(async () => (await rowIds(page)).some((id) => !first.includes(id))).toBe(true);
    expect((await rowIds(page)).length).toBeLessThan(SESSIONS / 4);

    // The hidden dashboard must not keep the page busy: the other page opens and answers at once.
    await page.getByRole('button', { name: 'Feedback', exact: true }).click({ timeout: 10_000 });
    await page.getByTestId('page-feedback').waitFor({ timeout: 10_000 });
    expect(await page.evaluate(() => 1 + 1)).toBe(2);
    await page.getByRole('button', { name: 'Database', exact: true }).click({ timeout: 10_000 });
    await expect.poll(() => page.getByTestId('tree-row').count()).toBeGreaterThan(0);
  }, 60_000);

  it('shows in the hands drawer the columns chosen on the Hands page, and the other way round', async () => {
    const page = await dashboard();
    const columnsIn = (where: ReturnType<Page['getByTestId']>) =>
      where.locator('[role=columnheader][data-column]').evaluateAll((cells) => cells.map((c) => c.getAttribute('data-column')));
    const drawer = page.getByTestId('spot-hands');
    const openDrawer = async () => {
      const row = page.getByTestId('tree-row').first();
      await row.hover();
      await row.getByRole('button', { name: /^View hands for / }).click();
      await drawer.locator('[data-hand="h0"]').waitFor();
    };
    const toggle = async (where: ReturnType<Page['getByTestId']>, id: string) => {
      const gear = where.getByRole('button', { name: 'Column visibility settings' });
      await gear.click();
      await page.locator(`[data-column-choice="${id}"]`).click();
      await gear.click();
      await page.getByTestId('column-chooser').waitFor({ state: 'detached' });
    };
    const all = ['matchup', 'strength', 'pf', 'flop', 'turn', 'river', 'result', 'date'];
    const without = (...ids: string[]) => all.filter((id) => !ids.includes(id));

    // Chosen in the drawer, seen on the Hands page.
    await openDrawer();
    expect(await columnsIn(drawer)).toEqual(all);
    await toggle(drawer, 'strength');
    expect(await columnsIn(drawer)).toEqual(without('strength'));
    await page.getByRole('button', { name: 'Close hands panel' }).click();
    await drawer.waitFor({ state: 'detached' });
    await page.getByTestId('sidebar').getByRole('button', { name: 'Hands', exact: true }).click();
    const list = page.locator('.sv-page-well');
    await list.locator('[data-hand="h0"]').waitFor();
    expect(await columnsIn(list)).toEqual(without('strength'));

    // Chosen on the Hands page, seen in the drawer.
    await toggle(list, 'flop');
    expect(await columnsIn(list)).toEqual(without('strength', 'flop'));
    await page.getByTestId('sidebar').getByRole('button', { name: 'Database', exact: true }).click();
    await page.getByTestId('breakdown').waitFor();
    await openDrawer();
    expect(await columnsIn(drawer)).toEqual(without('strength', 'flop'));

    // One stored choice for both.
    await expect
      .poll(() => suite.service.tables.user_grid_settings.filter((r) => String(r.grid_key).includes('hand')).map((r) => [r.grid_key, r.column_ids]), {
        timeout: 5000,
      })
      .toEqual([['grid_columns_hand_list_v2', without('strength', 'flop')]]);
  }, 60_000);

  it('asks for the drawer’s next page once its end comes within 400 px of the drawer’s view, before it is in view', async () => {
    paged = true;
    const page = await dashboard();
    const row = page.getByTestId('tree-row').first();
    await row.hover();
    await row.getByRole('button', { name: /^View hands for / }).click();
    const drawer = page.getByTestId('spot-hands');
    await drawer.locator('[data-hand="h0"]').waitFor();
    // A line under the list, not a blank screenful after it.
    expect(await drawer.getByTestId('drawer-end').evaluate((e) => e.getBoundingClientRect().height)).toBe(1);
    const secondPage = () => service.requests.filter((r) => r.path.startsWith('/api/hand-stats/hands') && /[?&]offset=30(&|$)/.test(r.path)).length;
    // How far the end of the list lies below what the drawer shows, once scrolled to `by` px above its end (null: as it is).
    const endBelowView = (by: number | null) =>
      page.evaluate((scroll) => {
        const scroller = document.querySelector<HTMLElement>('.sv-drawer-scroller')!;
        scroller.scrollTop = scroll === null ? scroller.scrollTop : scroller.scrollHeight - scroller.clientHeight - scroll;
        const end = document.querySelector('[data-testid=drawer-end]')!.getBoundingClientRect().top;
        return end - scroller.getBoundingClientRect().bottom;
      }, by);
    expect(await endBelowView(null)).toBeGreaterThan(450);
    await page.waitForTimeout(300);
    expect(secondPage()).toBe(0);
    const below = await endBelowView(200);
    expect(below).toBeGreaterThan(100);
    expect(below).toBeLessThan(400);
    await expect.poll(secondPage, { timeout: 5000 }).toBe(1);
    // The second page lengthens the list: its end is far below the view again.
    await expect.poll(() => endBelowView(null), { timeout: 5000 }).toBeGreaterThan(450);
  }, 60_000);
});
