import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { startFakeHostedService, type FakeHostedService } from '../scripts/fake-hosted-service.mjs';
import { handRow, longHand, PARSED_HAND, ROOM_TEXT } from './support/hands';
import { mainScript, PLAYER, signInByPassword } from './support/mainPage';
import { useBuiltPages } from './support/suite';
import { openWithApi, queryOf, routeOf, type ApiAnswer, type ApiCall, type ApiHandler, type ApiPage, type OpenOptions } from './support/webService';

// One hosted-service stand-in and one sign-in for the file: each test starts signed in, with
// nothing stored.
const suite = useBuiltPages() as ReturnType<typeof useBuiltPages> & {
  service: FakeHostedService;
  session: Awaited<ReturnType<import('playwright-core').BrowserContext['storageState']>>;
  opened: ApiPage | null;
};
beforeAll(async () => {
  suite.service = await startFakeHostedService();
  const first = await openWithApi(suite.browser, `${suite.served.origin}/track.html`, suite.service.url, mainScript(), () => undefined);
  await signInByPassword(first.page);
  await first.page.getByTestId('main-app').waitFor();
  suite.session = await first.context.storageState();
  await first.context.close();
});
afterAll(async () => {
  await suite.service?.close();
});
beforeEach(() => {
  suite.service.tables.user_viewer_prefs.length = 0;
  suite.service.tables.user_grid_settings.length = 0;
});
afterEach(async () => {
  await suite.opened?.context.close();
  suite.opened = null;
});

const GAMES = {
  games: [
    { site: 'Winamax', hand_count: 1200 },
    { site: 'PokerStars', hand_count: 300 },
    { site: 'Winamax', hand_count: 40 },
  ],
};
const CURSOR_TS = '2024-03-05T14:07:00+01:00';

interface Service {
  count?: number;
  pageSize?: number;
  /** Pages from this hand on continue by offset instead of by cursor. */
  offsetFrom?: number;
  rows?: (i: number) => Record<string, unknown>;
  over?: (call: ApiCall) => ApiAnswer | undefined;
}

/** A web service holding `count` hands, a page at a time. */
function service({ count = 120, pageSize = 50, offsetFrom = Infinity, rows = (i) => handRow(i), over = () => undefined }: Service = {}): ApiHandler {
  return (call) => {
    const special = over(call);
    if (special) return special;
    const route = routeOf(call.path);
    const q = queryOf(call.path);
    if (route === '/api/stats/games') return { json: GAMES };
    if (route === '/api/hand-stats/hands') {
      const start = q.before_id ? Number(q.before_id.slice(1)) + 1 : Number(q.offset ?? 0);
      const end = Math.min(count, start + pageSize);
      const hands = Array.from({ length: Math.max(0, end - start) }, (_, k) => rows(start + k));
      const more = end < count;
      if (more && end >= offsetFrom) return { json: { hands, has_more: true, next_offset: end } };
      return { json: { hands, next: more ? { ts: CURSOR_TS, id: `h${end - 1}` } : null, has_more: more } };
    }
    if (route.startsWith('/api/stats/hand/parsed/')) return { json: { ...PARSED_HAND, hand_id: decodeURIComponent(route.slice(23)) } };
    if (route === '/api/hand-marks' && call.method === 'GET') return { json: { marked: false } };
    if (route === '/api/hand-marks') return { status: 204 };
    // A player without results: the dashboard's routes answer empty lists.
    if (route === '/api/hand-stats/chart' || route === '/api/hand-stats/results') return { json: [] };
    return undefined;
  };
}

async function signedIn(handler: ApiHandler, options?: OpenOptions): Promise<ApiPage> {
  const opened = await openWithApi(
    suite.browser,
    `${suite.served.origin}/track.html`,
    suite.service.url,
    mainScript(),
    handler,
    undefined,
    suite.session,
    options,
  );
  suite.opened = opened;
  await opened.page.getByTestId('main-app').waitFor();
  return opened;
}

async function openHands(handler: ApiHandler, options?: OpenOptions): Promise<ApiPage> {
  const opened = await signedIn(handler, options);
  await opened.page.getByRole('button', { name: 'Hands', exact: true }).click();
  await opened.page.getByTestId('filter-bar').waitFor();
  return opened;
}

const barText = async (page: Page) => (await page.getByTestId('filter-bar').innerText()).replace(/\s+/g, ' ').trim();
const listCalls = (opened: ApiPage) => opened.apiCalls.filter((c) => routeOf(c.path) === '/api/hand-stats/hands');
const lastList = (opened: ApiPage) => queryOf(listCalls(opened).at(-1)!.path);
const shownRows = (page: Page) => page.locator('[data-hand]').count();

async function choose(page: Page, token: string, option: string, modifiers: Array<'Control'> = []) {
  await page.locator(`[data-token="${token}"]`).hover();
  const list = page.locator(`[data-token-list="${token}"]`);
  await list.waitFor();
  await list.locator(`[data-option="${option}"]`).click({ modifiers });
}

async function closeLists(page: Page) {
  await page.mouse.move(700, 600);
  await expect.poll(() => page.locator('[data-token-list]').count()).toBe(0);
}

function stored(key: string): unknown {
  return suite.service.tables.user_viewer_prefs.find((row) => row.key === key && row.user_id === suite.service.userId(PLAYER.email))?.payload;
}

describe('the filter bar', () => {
  it('shows the default scope and asks for it when nothing is stored', async () => {
    const opened = await openHands(service());
    const { page } = opened;
    await expect.poll(() => barText(page)).toBe('CASH · NLHE · 3-9 players · All sites · All time MARKED');
    await page.locator('[data-hand="h0"]').waitFor();
    expect(lastList(opened)).toEqual({ variant: 'CASH_NLHE', table_size: '3MAX,6MAX,9MAX', site: '' });
    await expect.poll(() => opened.apiCalls.some((c) => routeOf(c.path) === '/api/stats/games')).toBe(true);
    const games = opened.apiCalls.find((c) => routeOf(c.path) === '/api/stats/games')!;
    expect(queryOf(games.path)).toMatchObject({ variant: 'CASH_NLHE', table_size: '3MAX,6MAX,9MAX' });
    expect(queryOf(games.path).user_id).toMatch(/^\d+$/);
    expect(listCalls(opened)[0].token).toMatch(/^ey/);
    // The record is stored whole once read, 600 ms later.
    await expect
      .poll(() => stored('filters:database_v1'), { timeout: 5000 })
      .toMatchObject({ format: 'Cash', card_game: 'NLHE', table_size: '3MAX,6MAX,9MAX' });
  });

  it("switches Cash to MTT and back, keeping each format's choices and the sites", async () => {
    const opened = await openHands(service());
    const { page } = opened;
    await page.locator('[data-hand="h0"]').waitFor();
    await choose(page, 'table_size', 'HU');
    await choose(page, 'lf_site', 'Winamax');
    await closeLists(page);
    await expect.poll(() => barText(page)).toBe('CASH · NLHE · HU · Winamax · All time MARKED');
    expect(lastList(opened)).toMatchObject({ table_size: 'HU', site: 'Winamax' });

    await choose(page, 'format', 'MTT');
    await expect.poll(() => barText(page)).toBe('MTT · NLHE · 3-9 players · All time MARKED');
    await expect.poll(() => lastList(opened)).toEqual({ variant: 'MTT_NLHE', table_size: '3MAX,6MAX,8MAX', site: '' });
    const gamesAsked = opened.apiCalls.filter((c) => routeOf(c.path) === '/api/stats/games').length;

    await choose(page, 'format', 'Cash');
    await expect.poll(() => barText(page)).toBe('CASH · NLHE · HU · Winamax · All time MARKED');
    await expect.poll(() => lastList(opened)).toEqual({ variant: 'CASH_NLHE', table_size: 'HU', site: 'Winamax' });
    expect(opened.apiCalls.filter((c) => routeOf(c.path) === '/api/stats/games').length).toBeGreaterThan(gamesAsked);
    await expect
      .poll(() => stored('filters:database_v1:by-format'), { timeout: 5000 })
      .toEqual({
        Cash: { card_game: 'NLHE', table_size: 'HU', eff_stack_bucket: '80-120bb' },
        MTT: { card_game: 'NLHE', table_size: '3MAX,6MAX,8MAX', eff_stack_bucket: '45-60bb,36-45bb,27-36bb' },
      });
  });

  it('adds a size with Control held, and a preset period goes out as its range', async () => {
    const opened = await openHands(service());
    const { page } = opened;
    await choose(page, 'table_size', '3MAX');
    await page.locator('[data-token-list="table_size"] [data-option="6MAX"]').click({ modifiers: ['Control'] });
    await closeLists(page);
    await expect.poll(() => barText(page)).toContain('3-6 players');
    await page.locator('[data-token="lf_date"]').hover();
    await page.locator('[data-token-list="lf_date"] [data-option="Today"]').click();
    await expect.poll(() => barText(page)).toContain('Today');
    await expect.poll(() => lastList(opened).time_ranges ?? '').toMatch(/^\d+-4102444799$/);
    expect(lastList(opened).table_size).toBe('3MAX,6MAX');
    await expect.poll(() => stored('database_period')).toBe('today');
  });

  it('opens the unit list by its field and reaches it at a hand’s pace without the Date list closing', async () => {
    const opened = await openHands(service());
    const { page } = opened;
    await page.locator('[data-token="lf_date"]').hover();
    const dates = page.locator('[data-token-list="lf_date"]');
    await dates.waitFor();
    await page.getByTestId('last-count').fill('3');
    await page.getByTestId('last-unit').click();
    const units = page.getByTestId('unit-list');
    await units.waitFor();

    // Next to its field, inside the window; the Date list's options stay in reach meanwhile.
    const field = (await page.getByTestId('last-unit').locator('xpath=ancestor::div[contains(@class,"MuiInputBase-root")]').boundingBox())!;
    const list = (await units.boundingBox())!;
    expect(Math.abs(list.x - field.x)).toBeLessThanOrEqual(2);
    expect(list.y - (field.y + field.height)).toBeGreaterThanOrEqual(0);
    expect(list.y - (field.y + field.height)).toBeLessThanOrEqual(12);
    expect(list.x + list.width).toBeLessThanOrEqual(1280);
    expect(await dates.evaluate((node) => node.closest('[aria-hidden="true"]') === null)).toBe(true);

    // From a preset to "weeks" in 12 moves over 400 ms, as a hand moves, then the click.
    const from = (await dates.locator('[data-option="Yesterday"]').boundingBox())!;
    const to = (await units.locator('[data-unit="weeks"]').boundingBox())!;
    await page.mouse.move(from.x + 20, from.y + from.height / 2);
    const [x0, y0, x1, y1] = [from.x + 20, from.y + from.height / 2, to.x + to.width / 2, to.y + to.height / 2];
    for (let i = 1; i <= 12; i += 1) {
      await page.mouse.move(x0 + ((x1 - x0) * i) / 12, y0 + ((y1 - y0) * i) / 12);
      // The pace of a hand, not a wait for a state.
      await page.waitForTimeout(400 / 12);
    }
    expect(await dates.isVisible()).toBe(true);
    await page.mouse.down();
    await page.mouse.up();
    await expect.poll(() => barText(page)).toContain('Last 3 weeks');
    await expect.poll(() => stored('database_period')).toBe('last-3-weeks');
    expect(await page.locator('[data-token-list]').count()).toBe(0);
  });
});

/** Every period stored since `since` (ms), in order. */
function periodsStored(since: number): unknown[] {
  return suite.service.requests
    .filter((r) => r.at >= since && r.method === 'POST' && r.path === '/rest/v1/user_viewer_prefs')
    .flatMap((r) => (Array.isArray(r.body) ? r.body : [r.body]) as Array<{ key?: string; payload?: unknown }>)
    .filter((row) => row.key === 'database_period')
    .map((row) => row.payload);
}

describe('typed dates', () => {
  it('takes only whole dates the player finished, never a range out of order, and says why', async () => {
    const since = Date.now();
    const opened = await openHands(service());
    const { page } = opened;
    await page.locator('[data-hand="h0"]').waitFor();
    await page.locator('[data-token="lf_date"]').hover();
    const list = page.locator('[data-token-list="lf_date"]');
    await list.waitFor();
    const from = list.getByRole('group', { name: 'From' });
    const to = list.getByRole('group', { name: 'To' });
    const year = (field: typeof from) => field.getByRole('spinbutton', { name: 'Year' });
    const ranges = () => listCalls(opened).map((c) => queryOf(c.path).time_ranges ?? '');

    // To first, then From digit by digit: the 1st of December (the "1" of "15") is never taken,
    // and the finished From is after To: nothing is taken, and the list says why.
    await year(to).click();
    await page.keyboard.type('20261209');
    await page.keyboard.press('Tab');
    await year(from).click();
    await page.keyboard.type('20261215');
    await page.keyboard.press('Enter');
    await list.getByTestId('range-note').waitFor();
    expect(await list.getByTestId('range-note').innerText()).toBe('From is after To: choose a From date on or before the To date.');
    expect(await list.isVisible()).toBe(true);
    expect(ranges().every((r) => r === '')).toBe(true);
    expect(periodsStored(since)).toEqual([]);

    // A year of three digits is a year still being typed, whatever follows it.
    await year(from).click();
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('202');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.type('1201');
    await page.keyboard.press('Tab');
    await expect.poll(() => list.innerText()).toContain('Type the whole date: a four-digit year, the month and the day.');
    expect(await from.innerText()).toMatch(/^0202\D+12\D+01\b/);

    // Finished and in order, it is taken on leaving the field, once.
    await year(from).click();
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('20261201');
    await page.keyboard.press('Tab');
    await expect.poll(() => barText(page)).toContain('1 Dec 26 – 9 Dec 26');
    await expect.poll(() => stored('database_period')).toBe('2026-12-01_2026-12-09');
    expect(await list.getByTestId('range-note').count()).toBe(0);
    const taken = ranges().filter((r) => r !== '');
    expect(new Set(taken).size).toBe(1);
    expect(taken[0]).toMatch(/^\d+-\d+$/);
    expect(periodsStored(since)).toEqual(['2026-12-01_2026-12-09']);

    // A day picked in the calendar is taken at once.
    await list
      .getByRole('button', { name: /^Choose date/ })
      .last()
      .click();
    await list.getByRole('gridcell', { name: '10', exact: true }).click();
    await expect.poll(() => barText(page)).toContain('1 Dec 26 – 10 Dec 26');
    await expect.poll(() => periodsStored(since)).toEqual(['2026-12-01_2026-12-09', '2026-12-01_2026-12-10']);
  });
});

describe('the hand list', () => {
  // Ten pages scrolled in one by one: a loaded machine takes longer than the default bound.
  it('loads a thousand hands by cursor and then by offset, each once, with few row elements', async () => {
    const opened = await openHands(service({ count: 1000, pageSize: 100, offsetFrom: 500 }));
    const { page } = opened;
    await page.locator('[data-hand="h0"]').waitFor();
    const well = page.locator('.sv-page-well');
    for (let i = 0; i < 60 && (await page.getByTestId('hand-table').getAttribute('aria-rowcount')) !== '1000'; i += 1) {
      await well.evaluate((node) => node.scrollTo(0, node.scrollHeight));
      await page.waitForTimeout(100);
    }
    expect(await page.getByTestId('hand-table').getAttribute('aria-rowcount')).toBe('1000');
    expect(await shownRows(page)).toBeLessThan(100);
    const pages = listCalls(opened).map((c) => queryOf(c.path));
    expect(pages.length).toBe(10);
    expect(pages[1]).toMatchObject({ before_ts: CURSOR_TS, before_id: 'h99' });
    expect(pages.slice(5).map((q) => q.offset)).toEqual(['500', '600', '700', '800', '900']);
    // The last page may have come in after the last scroll: the end is drawn once scrolled to.
    await expect
      .poll(async () => {
        await well.evaluate((node) => node.scrollTo(0, node.scrollHeight));
        return page.locator('[data-hand="h999"]').count();
      })
      .toBe(1);
  }, 90_000);

  it('keeps the rows dimmed while only the sort changes, and clears them when a filter changes', async () => {
    // From `held` on, each reply is held until the test has seen the rows meanwhile.
    let held: Promise<void> | null = null;
    let answer = () => {};
    const hold = () => {
      held = new Promise<void>((done) => (answer = done));
    };
    const opened = await openHands(
      service({ over: (call) => (held && routeOf(call.path) === '/api/hand-stats/hands' ? { until: held, json: { hands: [handRow(500)] } } : undefined) }),
    );
    const { page } = opened;
    await page.locator('[data-hand="h0"]').waitFor();
    hold();
    await page.locator('[role=columnheader][data-column="date"] button').click();
    await expect.poll(() => lastList(opened).sort).toBe('oldest');
    // The request can reach the stand-in before the page has drawn the dimmed rows.
    await expect.poll(() => page.getByTestId('hands-card').getAttribute('data-dimmed')).toBe('true');
    expect(await shownRows(page)).toBeGreaterThan(0);
    answer();
    await expect.poll(() => page.locator('[data-hand="h500"]').count()).toBe(1);
    expect(await page.locator('[role=columnheader][data-column="date"]').getAttribute('aria-sort')).toBe('ascending');
    hold();
    await choose(page, 'card_game', 'PLO');
    await expect.poll(() => lastList(opened).variant).toBe('CASH_PLO');
    await expect.poll(() => shownRows(page)).toBe(0);
    answer();
  });

  it('shows a failed next page with a way to try again, and does not ask again by itself', async () => {
    let fail = true;
    const opened = await openHands(
      service({ count: 200, over: (call) => (fail && queryOf(call.path).before_id ? { status: 429, json: { detail: 'Busy, come back' } } : undefined) }),
    );
    const { page } = opened;
    await page.locator('[data-hand="h0"]').waitFor();
    await page.locator('.sv-page-well').evaluate((node) => node.scrollTo(0, node.scrollHeight));
    await page.getByTestId('hands-error').waitFor();
    expect(await page.getByTestId('hands-error').innerText()).toContain('Busy, come back');
    const asked = listCalls(opened).length;
    await page.waitForTimeout(800);
    expect(listCalls(opened).length).toBe(asked);
    fail = false;
    await page.getByRole('button', { name: 'Try again' }).click();
    await page.locator('[data-hand="h50"]').waitFor({ state: 'attached' });
    expect(await page.getByTestId('hands-error').count()).toBe(0);
  });

  it('reads a reply cut short as data unavailable, as every data page does', async () => {
    const { page } = await openHands(service({ over: (call) => (routeOf(call.path) === '/api/hand-stats/hands' ? { text: '{"hands": [' } : undefined) }));
    await page.getByTestId('hands-error').waitFor();
    expect(await page.getByTestId('hands-error').innerText()).toContain('Data temporarily unavailable — try again in a minute.');
    expect(await page.getByTestId('hands-error').innerText()).not.toContain('JSON');
  });

  it("keeps every header readable and clear of the gear at a multi-tabler's widths, with a scrollbar to see where the columns do not fit", async () => {
    const { page } = await openHands(service());
    await page.locator('[data-hand="h0"]').waitFor();
    // At each end of the sideways scroll: the headers whose label is cut by its cell or lies under
    // the gear, and those that no scroll position shows; then whether the well scrolls sideways and
    // how its scrollbar's thumb stands out from the well (contrast ratio).
    const measure = () =>
      page.evaluate(() => {
        const well = document.querySelector<HTMLElement>('.sv-page-well')!;
        const gear = document.querySelector('[aria-label="Column visibility settings"]')!;
        const overlap = (a: DOMRect, b: DOMRect) =>
          Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0.5 && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0.5;
        const problems = new Set<string>();
        const seen = new Set<string>();
        for (const end of [0, well.scrollWidth]) {
          well.scrollLeft = end;
          const view = well.getBoundingClientRect();
          for (const head of document.querySelectorAll<HTMLElement>('[role=columnheader][data-column]')) {
            const text = document.createRange();
            text.selectNodeContents(head.querySelector('span')!);
            const label = text.getBoundingClientRect();
            const cell = head.getBoundingClientRect();
            const id = head.dataset.column!;
            if (label.left < cell.left - 0.5 || label.right > cell.right + 0.5) problems.add(`${id} cut`);
            if (overlap(label, gear.getBoundingClientRect())) problems.add(`${id} under the gear`);
            if (label.left >= view.left && label.right <= view.right) seen.add(id);
          }
        }
        well.scrollLeft = 0;
        for (const head of document.querySelectorAll<HTMLElement>('[role=columnheader][data-column]'))
          if (!seen.has(head.dataset.column!)) problems.add(`${head.dataset.column} never in view`);
        const rgb = (css: string) => (css.match(/[\d.]+/g) ?? []).slice(0, 3).map(Number);
        const luminance = (c: number[]) =>
          c
            .map((v) => v / 255)
            .map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4))
            .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
        const thumb = luminance(rgb(getComputedStyle(well).scrollbarColor));
        const ground = luminance(rgb(getComputedStyle(well).backgroundColor));
        const contrast = (Math.max(thumb, ground) + 0.05) / (Math.min(thumb, ground) + 0.05);
        return { problems: [...problems], scrolls: well.scrollWidth > well.clientWidth, contrast };
      });
    for (const width of [720, 760, 800, 840, 885, 960, 1000, 1040, 1080]) {
      await page.setViewportSize({ width, height: 700 });
      // The sidebar folds below 960 px: wait for the frame to have followed the window.
      await expect.poll(() => page.getByTestId('main-app').evaluate((n) => n.getBoundingClientRect().width)).toBe(width);
      await expect.poll(async () => (await measure()).problems, { timeout: 5000 }).toEqual([]);
      const { scrolls, contrast } = await measure();
      if (scrolls) expect(contrast, `${width} px`).toBeGreaterThanOrEqual(3);
    }
  });

  it('hides a column through the chooser, never the last one', async () => {
    const { page } = await openHands(service());
    await page.locator('[data-hand="h0"]').waitFor();
    await page.getByRole('button', { name: 'Column visibility settings' }).click();
    for (const id of ['matchup', 'strength', 'pf', 'flop', 'turn', 'river', 'result']) await page.locator(`[data-column-choice="${id}"]`).click();
    await page.locator('[data-column-choice="date"]').click();
    expect(await page.locator('[role=columnheader][data-column]').evaluateAll((cells) => cells.map((c) => c.getAttribute('data-column')))).toEqual(['date']);
    await expect
      .poll(() => suite.service.tables.user_grid_settings.find((r) => r.grid_key === 'grid_columns_hand_list_v2')?.column_ids, { timeout: 5000 })
      .toEqual(['date']);
  });
});

describe('the marked hands', () => {
  it('opens the Hands page on marked hands from the footer star', async () => {
    const opened = await signedIn(service());
    const { page } = opened;
    await page.getByTestId('marked-hands').click();
    await page.getByTestId('filter-bar').waitFor();
    await expect.poll(() => lastList(opened).marked).toBe('1');
    expect(await page.getByLabel('Marked hands only').isChecked()).toBe(true);
    await expect
      .poll(() => suite.service.tables.user_grid_settings.find((r) => r.grid_key === 'database_hands_marked')?.column_ids, { timeout: 5000 })
      .toEqual(['__gto_true__']);
  });
});

describe('the hand dialog', () => {
  it("replays from the room's text when the structured hand fails, and says so when there is no text", async () => {
    const rows = (i: number) => handRow(i, { raw_text: i === 1 ? ROOM_TEXT : '' });
    const opened = await openHands(
      service({ rows, over: (call) => (routeOf(call.path).startsWith('/api/stats/hand/parsed/') ? { status: 500, text: 'oops' } : undefined) }),
    );
    const { page } = opened;
    await page.locator('[data-hand="h1"]').click();
    await page.getByTestId('replayer').waitFor();
    expect(await page.getByTestId('hand-header').innerText()).toContain('Alcor III · PokerStars · ');
    expect(await page.locator('[data-seat]').count()).toBe(3);
    await page.keyboard.press('Escape');
    await page.locator('[data-hand="h2"]').click();
    await expect.poll(() => page.getByTestId('hand-error').textContent()).toBe('Failed to load hand');
  });

  it('shows a hand at the same local time in the list and in its header, on a machine off UTC', async () => {
    // The service writes its times in UTC, without a zone: the list's timestamp and the hand's date.
    const year = new Date().getFullYear();
    const rows = (i: number) => handRow(i, { timestamp: `${year}-06-15 01:45:00` });
    const parsed = { ...PARSED_HAND, date: `${year}-06-15T01:45:00` };
    const opened = await openHands(
      service({ rows, over: (call) => (routeOf(call.path).startsWith('/api/stats/hand/parsed/') ? { json: parsed } : undefined) }),
      { context: { timezoneId: 'Europe/Paris' } },
    );
    const { page } = opened;
    const cell = page.locator('[data-hand="h4"] [data-column="date"]');
    await cell.waitFor();
    const listed = (await cell.innerText()).trim();
    expect(listed).toBe('06/15, 03:45 AM');
    await page.locator('[data-hand="h4"]').click();
    await page.getByTestId('replayer').waitFor();
    const header = (await page.getByTestId('hand-header').innerText()).split('\n').at(-1)!;
    expect(header).toBe(`Nice 05 · Winamax · 15 Jun ${year}, 03:45 AM`);
    // One time for one hand: the list's time of day is the header's.
    expect(header.slice(header.lastIndexOf(', ') + 2)).toBe(listed.slice(listed.lastIndexOf(', ') + 2));
  });

  it('puts the star back and asks to try again when a mark is not saved', async () => {
    const opened = await openHands(service({ over: (call) => (call.method === 'PUT' ? { status: 500, json: { detail: 'no' } } : undefined) }));
    const { page } = opened;
    await page.locator('[data-hand="h3"]').click();
    const star = page.getByTestId('mark-hand');
    await expect.poll(() => star.isEnabled()).toBe(true);
    await star.click();
    await expect.poll(() => star.getAttribute('title')).toBe('Not saved, try again');
    expect(await star.getAttribute('aria-pressed')).toBe('false');
    const put = opened.apiCalls.find((c) => c.method === 'PUT')!;
    expect(put.path).toBe('/api/hand-marks?hand_id=h3');
    expect(put.body).toBeNull();
  });

  it('shows only the hand opened last when one is closed while it loads', async () => {
    let answerFirst = () => {};
    const firstHeld = new Promise<void>((done) => (answerFirst = done));
    const opened = await openHands(
      service({
        over: (call) => {
          const route = routeOf(call.path);
          if (route === '/api/stats/hand/parsed/h1') return { until: firstHeld, json: { ...PARSED_HAND, table_name: 'First table' } };
          if (route === '/api/stats/hand/parsed/h2') return { json: { ...PARSED_HAND, table_name: 'Second table' } };
          return undefined;
        },
      }),
    );
    const { page } = opened;
    await page.locator('[data-hand="h1"]').click();
    await page.getByTestId('hand-loading').waitFor();
    await page.keyboard.press('Escape');
    await page.locator('[data-hand="h2"]').click();
    await page.getByTestId('replayer').waitFor();
    expect(await page.getByTestId('hand-header').innerText()).toContain('Second table');
    // The first hand's answer comes last: once the page has had it and drawn again, nothing changed.
    answerFirst();
    await new Promise((done) => setImmediate(done));
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done))));
    expect(await page.getByTestId('hand-header').innerText()).toContain('Second table');
  });

  it('steps with the keys and stops playing at the last step', async () => {
    const { page } = await openHands(service());
    await page.locator('[data-hand="h0"]').click();
    const replayer = page.getByTestId('replayer');
    await replayer.waitFor();
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    expect(await replayer.getAttribute('data-step')).toBe('2');
    await page.keyboard.press('ArrowLeft');
    expect(await replayer.getAttribute('data-step')).toBe('1');
    await page.keyboard.press('Space');
    expect(await replayer.getAttribute('data-playing')).toBe('true');
    await page.keyboard.press('End');
    const last = String(Number(await replayer.getAttribute('data-steps')) - 1);
    await expect.poll(() => replayer.getAttribute('data-playing')).toBe('false');
    expect(await replayer.getAttribute('data-step')).toBe(last);
    await page.keyboard.press('Space');
    expect(await replayer.getAttribute('data-playing')).toBe('false');
  });

  it('keeps up with keys as fast as a held key repeats them, without an error', async () => {
    const hand = longHand();
    const opened = await openHands(service({ over: (call) => (routeOf(call.path).startsWith('/api/stats/hand/parsed/') ? { json: hand } : undefined) }));
    const { page } = opened;
    await page.locator('[data-hand="h0"]').click();
    const replayer = page.getByTestId('replayer');
    await replayer.waitFor();
    await page.getByTestId('history-pane').waitFor();
    // A browser hands input to the page before its other tasks: each key comes before the page has
    // run any work it left for later, as when keys are held down on a busy machine. After each,
    // the step it asks for is the one shown.
    const late = await page.evaluate(async () => {
      const shown = () => Number(document.querySelector('[data-testid="replayer"]')!.getAttribute('data-step'));
      const last = Number(document.querySelector('[data-testid="replayer"]')!.getAttribute('data-steps')) - 1;
      const nextTask = () => Promise.resolve();
      const misses: string[] = [];
      let want = 0;
      for (let round = 0; round < 2; round += 1) {
        for (const key of ['ArrowRight', 'ArrowLeft']) {
          for (let i = 0; i < last; i += 1) {
            document.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
            want = key === 'ArrowRight' ? Math.min(last, want + 1) : Math.max(0, want - 1);
            await nextTask();
            if (shown() !== want) misses.push(`${key} to ${want}: ${shown()}`);
          }
        }
      }
      return misses;
    });
    // The web service of this file has no results route: the footer's records ask it in vain.
    const errors = opened.problems.filter((problem) => !problem.includes('hearth records'));
    expect({ late, errors }).toEqual({ late: [], errors: [] });
  });
});

describe('the Database page', () => {
  it('shows the bar with the sites of the games list and an honest body', async () => {
    const opened = await signedIn(service());
    const { page } = opened;
    await page.getByTestId('filter-bar').waitFor();
    // The service holds no results: the dashboard stays mounted, hidden, under "No hands yet".
    await page.getByTestId('results-dashboard').waitFor({ state: 'attached' });
    await page.getByText('No hands yet').waitFor();
    await page.locator('[data-token="lf_site"]').hover();
    const list = page.locator('[data-token-list="lf_site"]');
    await list.waitFor();
    expect(await list.locator('[data-option]').evaluateAll((rows) => rows.map((r) => (r as HTMLElement).innerText.replace(/\s+/g, ' ')))).toEqual([
      'All sites',
      'Winamax 1k',
      'PokerStars 300',
    ]);
  });

  it('says the service cannot be reached while it is down, never "No hands yet", and loads by itself once it answers', async () => {
    let down = true;
    const stakes = [{ stake: 'NL50', site: 'Winamax', game: 'No Ante', hands: 1200, won_bb: 17554, won_ev_bb: -2210.4 }];
    const opened = await signedIn(
      service({
        over: (call) => {
          const route = routeOf(call.path);
          if (!route.startsWith('/api/hand-stats/')) return undefined;
          if (down) return { refuse: `GET ${call.path}: Could not connect to 127.0.0.1: Connection refused` };
          if (route === '/api/hand-stats/results') return { json: queryOf(call.path).group_by === 'stake' ? stakes : [] };
          return { json: [] };
        },
      }),
    );
    const { page } = opened;
    // Whatever shows meanwhile, the empty state never does, not even for a frame.
    await page.evaluate(() => {
      const seen = () => document.querySelector('[data-testid=no-hands-yet]') !== null;
      const flag = window as unknown as { sawNoHands: boolean };
      flag.sawNoHands = seen();
      new MutationObserver(() => (flag.sawNoHands ||= seen())).observe(document.body, { childList: true, subtree: true });
    });
    await expect.poll(() => page.getByTestId('dashboard-error').textContent()).toBe("Can't reach the Tavelrune service. Check your connection and try again.");
    expect(await page.getByRole('button', { name: 'Try again' }).isVisible()).toBe(true);

    // The service answers again: the results show without a click, big blinds grouped as money is.
    down = false;
    await expect.poll(() => page.getByTestId('breakdown').count(), { timeout: 30_000 }).toBe(1);
    expect(await page.getByTestId('dashboard-error').count()).toBe(0);
    await expect.poll(() => page.getByTestId('breakdown').innerText()).toContain('+17,554 bb');
    expect(await page.getByTestId('breakdown').innerText()).toContain('-2,210 bb');
    expect(await page.evaluate(() => (window as unknown as { sawNoHands: boolean }).sawNoHands)).toBe(false);
  });
});
