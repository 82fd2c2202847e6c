// The pages through a web service that fails the player: one that answers 500 with its
// program's own words (never shown), and one that comes back after refusing (the Hands list tries
// again, by itself on Playwright's clock, so its seconds pass at once).
import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startFakeHostedService, type FakeHostedService } from '../scripts/fake-hosted-service.mjs';
import { handRow, PARSED_HAND, ROOM_TEXT } from './support/hands';
import { mainScript, signInByPassword, STATUS } from './support/mainPage';
import { useBuiltPages } from './support/suite';
import { openWithApi, routeOf, type ApiHandler, type ApiPage, type OpenOptions } from './support/webService';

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
afterEach(async () => {
  await suite.opened?.context.close();
  suite.opened = null;
});

const UNAVAILABLE = 'Data temporarily unavailable — try again in a minute.';
const UNREACHABLE = "Can't reach the Tavelrune service. Check your connection and try again.";

const CURVE = Array.from({ length: 50 }, (_, i) => ({ hand_num: i + 1, won: i / 10, won_ev: i / 12, won_without_showdown: 0, currency: 'EUR' }));
const STAKES = [{ stake: '0.05/0.10', site: 'Winamax', game: 'No Ante', hands: 50, vpip: 22, pfr: 18, won: 5, won_bb: 50, currency: 'EUR' }];

/** A player's data: the dashboard's routes, a list of hands, one structured hand, no feedback yet. */
const answered: ApiHandler = (call) => {
  const route = routeOf(call.path);
  if (route === '/api/hand-stats/chart') return { json: CURVE };
  if (route === '/api/hand-stats/results') return { json: call.path.includes('group_by=session') ? [] : STAKES };
  if (route === '/api/stats/games') return { json: { games: [{ site: 'Winamax', hand_count: 50 }] } };
  if (route === '/api/hand-stats/hands') return { json: { hands: [1, 2, 3].map((i) => handRow(i, { raw_text: i === 1 ? ROOM_TEXT : '' })), next: null } };
  if (route.startsWith('/api/stats/hand/parsed/')) return { json: PARSED_HAND };
  if (route === '/api/hand-marks') return { json: { marked: false } };
  if (route === '/api/feedback' && call.method === 'POST')
    return { json: { id: 'f1', createdAt: '2026-01-02T10:00:00Z', status: 'new', body: 'Bug', media: [] } };
  if (route === '/api/feedback') return { json: { items: [] } };
  return undefined;
};

async function open(handler: ApiHandler, options: OpenOptions = {}, script = mainScript()): Promise<ApiPage> {
  const opened = await openWithApi(suite.browser, `${suite.served.origin}/track.html`, suite.service.url, script, handler, undefined, suite.session, options);
  suite.opened = opened;
  await opened.page.getByTestId('main-app').waitFor();
  return opened;
}

const goTo = (page: Page, entry: string) => page.getByTestId('sidebar').getByRole('button', { name: entry, exact: true }).click();

describe('a service that fails with its own words', () => {
  it('shows no developer text on any page or in the footer, only plain sentences', async () => {
    const detail = "'NoneType' object has no attribute 'get'";
    const error = "KeyError: 'user_id'";
    // The program keeps the sync's failure as the service worded it.
    const script = mainScript({ status: { ok: { ...STATUS, error } } });
    const { page } = await open(() => ({ status: 500, json: { detail, error } }), {}, script);
    const leaked = async () => {
      const text = await page.locator('body').innerText();
      return ['NoneType', 'has no attribute', 'KeyError', 'user_id'].filter((word) => text.includes(word));
    };

    await expect.poll(() => page.getByTestId('dashboard-error').innerText()).toBe(UNAVAILABLE);
    await expect.poll(() => page.getByTestId('status-line').innerText()).toBe(UNAVAILABLE);
    expect(await leaked()).toEqual([]);

    await goTo(page, 'Hands');
    await expect.poll(() => page.getByTestId('hands-error').innerText()).toContain(UNAVAILABLE);
    expect(await leaked()).toEqual([]);

    await goTo(page, 'Feedback');
    await expect.poll(() => page.getByTestId('feedback-error').innerText()).toBe(UNAVAILABLE);
    expect(await leaked()).toEqual([]);
  });
});

describe('the Hands list after the service comes back', () => {
  const refusing =
    (down: () => boolean): ApiHandler =>
    (call) =>
      down() && routeOf(call.path) === '/api/hand-stats/hands' ? { refuse: `GET ${call.path}: Couldn't connect to server` } : answered(call);

  it('loads again on Try again', async () => {
    let down = true;
    const { page } = await open(refusing(() => down));
    await goTo(page, 'Hands');
    await expect.poll(() => page.getByTestId('hands-error').innerText()).toContain(UNREACHABLE);
    down = false;
    await page.getByTestId('hands-error').getByRole('button', { name: 'Try again' }).click();
    await page.locator('[data-hand="h1"]').waitFor();
    expect(await page.getByTestId('hands-error').count()).toBe(0);
  });

  it('loads again by itself a few seconds later', async () => {
    let down = true;
    const opened = await open(
      refusing(() => down),
      { clock: true },
    );
    const { page } = opened;
    await goTo(page, 'Hands');
    await expect.poll(() => page.getByTestId('hands-error').innerText()).toContain(UNREACHABLE);
    down = false;
    await page.clock.fastForward(5_000);
    await page.locator('[data-hand="h1"]').waitFor();
    expect(await page.getByTestId('hands-error').count()).toBe(0);
  });
});
