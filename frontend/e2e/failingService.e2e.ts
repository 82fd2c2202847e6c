// The pages through a web service that fails the player: one that answers 500 with its
// program's own words (never shown).
import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startFakeHostedService, type FakeHostedService } from '../scripts/fake-hosted-service.mjs';
import { mainScript, signInByPassword, STATUS } from './support/mainPage';
import { useBuiltPages } from './support/suite';
import { openWithApi, type ApiHandler, type ApiPage, type OpenOptions } from './support/webService';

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
