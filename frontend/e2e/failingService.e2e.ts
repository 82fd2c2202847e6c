// The pages through a web service that fails the player: one that never answers (a sentence
// within about ten seconds, and the page comes back by itself with the answer), one that answers
// 500 with its program's own words (never shown), and one that comes back after refusing (the
// Hands list tries again). The page's clock is Playwright's, so ten seconds pass at once.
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

const SLOW = 'The Tavelrune service is slow to answer.';
const UNAVAILABLE = 'Data temporarily unavailable — try again in a minute.';
const UNREACHABLE = "Can't reach the Tavelrune service. Check your connection and try again.";

/** An answer held until the test lets it go. */
function gate() {
  let open = () => {};
  const held = new Promise<void>((done) => (open = done));
  return { held, open };
}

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
const notices = (page: Page) => page.getByTestId('slow-notice').allInnerTexts();

describe('a service that never answers', () => {
  it('has the Database say so within ten seconds, and show the results once they come', async () => {
    const results = gate();
    const { page } = await open(
      (call) => (/^\/api\/hand-stats\/(chart|results)$/.test(routeOf(call.path)) ? { ...answered(call), until: results.held } : answered(call)),
      { clock: true },
    );
    await page.getByTestId('curve-loading').waitFor();
    expect(await notices(page)).toEqual([]);
    await page.clock.fastForward(10_000);
    await expect.poll(() => page.getByTestId('curve-loading').innerText()).toContain(SLOW);
    expect((await notices(page))[0]).toMatch(/as soon as it does; you can wait, or come back in a few minutes\.$/);

    results.open();
    await page.getByTestId('results-curve').waitFor();
    expect(await notices(page)).toEqual([]);
  });

  it("has the hand dialog say so and show the row's own text meanwhile, then the service's hand once it comes", async () => {
    let parsed = gate();
    const { page } = await open(
      (call) => (routeOf(call.path).startsWith('/api/stats/hand/parsed/') ? { json: PARSED_HAND, until: parsed.held } : answered(call)),
      { clock: true },
    );
    await goTo(page, 'Hands');

    // A row with its history text: the text stands in for the slow answer.
    await page.locator('[data-hand="h1"]').click();
    await page.getByTestId('hand-loading').waitFor();
    await page.clock.fastForward(10_000);
    await page.getByTestId('replayer').waitFor();
    expect(await page.getByTestId('hand-header').innerText()).toContain('Alcor III');
    expect((await notices(page))[0]).toBe(`${SLOW} Meanwhile the hand is shown from its history text.`);
    parsed.open();
    await expect.poll(() => page.getByTestId('hand-header').innerText()).toContain('Nice 05');
    expect(await notices(page)).toEqual([]);
    await page.keyboard.press('Escape');

    // A row without: the sentence beside the spinner, and a way out.
    parsed = gate();
    await page.locator('[data-hand="h2"]').click();
    await page.getByTestId('hand-loading').waitFor();
    await page.clock.fastForward(10_000);
    await expect.poll(() => page.getByTestId('hand-loading').innerText()).toContain(SLOW);
    expect(await page.getByTestId('hand-loading').getByRole('button', { name: 'Close' }).isVisible()).toBe(true);
    parsed.open();
    await page.getByTestId('replayer').waitFor();
    expect(await notices(page)).toEqual([]);
  });

  it('has Feedback say so of its list and of a send, each going once the answer comes', async () => {
    let list = gate();
    const send = gate();
    const { page } = await open(
      (call) => {
        if (routeOf(call.path) !== '/api/feedback') return answered(call);
        return { ...answered(call), until: call.method === 'POST' ? send.held : list.held };
      },
      { clock: true },
    );
    await goTo(page, 'Feedback');
    await page.getByTestId('page-feedback').waitFor();
    await page.clock.fastForward(10_000);
    await expect.poll(() => notices(page)).toEqual([`${SLOW} Your earlier feedback will show as soon as it does; you can write and send yours meanwhile.`]);
    list.open();
    list = gate();
    await expect.poll(() => notices(page)).toEqual([]);

    await page.getByPlaceholder('Bug, idea, request…').fill('Bug');
    await page.getByRole('button', { name: 'Send' }).click();
    await page.clock.fastForward(10_000);
    await expect.poll(() => notices(page)).toEqual([`${SLOW} Your feedback will be sent as soon as it does: keep this page open until then.`]);
    send.open();
    await page.getByTestId('feedback-item').waitFor();
    expect(await notices(page)).toEqual([]);
  });
});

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
