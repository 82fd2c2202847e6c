import { createHash } from 'node:crypto';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { emitEvent, fakeCalls } from './support/browser';
import { textsOutside } from './support/boxes';
import { mainScript, openMainPage, PLAYER, signInByPassword } from './support/mainPage';
import { useSignInSuite } from './support/suite';

const suite = useSignInSuite();

const open = async (script = mainScript()) => (suite.opened = await openMainPage(suite.browser, suite.served.origin, suite.service.url, script));
/** The login card's error: its sentence, and the text behind its Details (null without them). */
const said = async (page: Page) => {
  const banner = page.getByRole('alert');
  if ((await banner.count()) === 0) return null;
  return banner.evaluate((alert) => ({
    sentence: alert.firstChild?.textContent ?? null,
    detail: alert.querySelector('details code')?.textContent ?? null,
  }));
};
const callsNamed = async (name: string) => (await fakeCalls(suite.opened!.page)).filter((c) => c.name === name);

describe('sign-in', () => {
  it('by password shows the main page and hands the token over', async () => {
    const { page, problems } = await open();
    await page.locator('#login-card, [data-testid=login-card]').first().waitFor();
    expect(await page.locator('#oauth-card-google').textContent()).toBe('Google');
    expect(await page.locator('#oauth-card-facebook').textContent()).toBe('Facebook');
    expect(await page.locator('#login-submit').textContent()).toBe('Sign In');
    await signInByPassword(page);
    await page.getByTestId('main-app').waitFor();
    const tokens = (await callsNamed('set_session')).map((c) => (c.args as { token: unknown }).token);
    expect(tokens.at(-1)).toMatch(/^ey/);
    expect(suite.service.requests.some((r) => r.path === '/auth/v1/token' && r.query === '?grant_type=password')).toBe(true);
    expect(problems).toEqual([]);
  });

  it.each([
    { name: 'a wrong password', arrange: () => undefined, password: 'wrong', shown: 'Invalid login credentials', detail: null },
    {
      name: 'a service answering errors',
      arrange: () => suite.service.fault('POST /auth/v1/token', { status: 422, body: { msg: 'Email not confirmed' } }),
      password: PLAYER.password,
      shown: 'Email not confirmed',
      detail: null,
    },
    {
      name: "a database's refusal passed on",
      arrange: () =>
        suite.service.fault('POST /auth/v1/token', {
          status: 422,
          body: { msg: 'pq: duplicate key value violates unique constraint "users_email_partial_key"' },
        }),
      password: PLAYER.password,
      shown: 'Sign-in failed. Try again.',
      detail: 'AuthApiError: pq: duplicate key value violates unique constraint "users_email_partial_key" (HTTP 422)',
    },
    {
      name: 'a failing service',
      arrange: () => suite.service.fault('POST /auth/v1/token', { status: 503, body: {} }),
      password: PLAYER.password,
      shown: 'The sign-in service is unavailable. Try again in a minute.',
      detail: 'AuthRetryableFetchError: {} (HTTP 503)',
    },
    {
      name: 'an unreachable service',
      arrange: () => suite.service.fault('POST /auth/v1/token', { drop: true }),
      password: PLAYER.password,
      shown: 'The sign-in service could not be reached. Try again.',
      detail: 'AuthRetryableFetchError: Failed to fetch',
    },
  ])('shows the service message for $name and stays usable', async ({ arrange, password, shown, detail }) => {
    arrange();
    const { page } = await open();
    await signInByPassword(page, PLAYER.email, password);
    await expect.poll(() => said(page)).toEqual({ sentence: shown, detail });
    expect(await page.locator('#login-submit').isEnabled()).toBe(true);
    expect(await page.getByTestId('main-app').count()).toBe(0);
  });

  it('finishes the Google sign-in from the deep link with the stored nonce', async () => {
    const { page } = await open();
    await page.locator('#oauth-card-google').click();
    await expect.poll(async () => (await callsNamed('plugin:opener|open_url')).length).toBe(1);
    const [openCall] = await callsNamed('plugin:opener|open_url');
    const address = new URL((openCall.args as { url: string }).url);
    const nonce = await page.evaluate(() => localStorage.getItem('selv.googleNonce'));
    expect(nonce).toMatch(/^[A-Za-z0-9_-]{32}$/);
    expect(address.pathname).toBe('/auth/google/desktop');
    expect(address.searchParams.get('app')).toBe('tavelrune');
    expect(address.searchParams.get('nonce')).toBe(createHash('sha256').update(nonce!).digest('hex'));
    await emitEvent(page, 'deep-link://new-url', ['tavelrune://auth?id_token=google-id-token-1']);
    await page.getByTestId('main-app').waitFor();
    const grant = suite.service.requests.find((r) => r.query === '?grant_type=id_token');
    expect(grant?.body).toMatchObject({ provider: 'google', id_token: 'google-id-token-1', nonce });
    expect(await page.evaluate(() => localStorage.getItem('selv.googleNonce'))).toBeNull();
  });

  it('finishes the Facebook sign-in from the auth-callback link', async () => {
    const { page } = await open();
    await page.locator('#oauth-card-facebook').click();
    await expect.poll(async () => (await callsNamed('plugin:opener|open_url')).length).toBe(1);
    const [openCall] = await callsNamed('plugin:opener|open_url');
    const address = new URL((openCall.args as { url: string }).url);
    expect(address.pathname).toBe('/auth/v1/authorize');
    expect(address.searchParams.get('provider')).toBe('facebook');
    expect(address.searchParams.get('redirect_to')).toBe('tavelrune://auth-callback');
    expect(address.searchParams.get('code_challenge_method')).toBe('s256');
    await emitEvent(page, 'deep-link://new-url', ['tavelrune://auth-callback?code=good-code']);
    await page.getByTestId('main-app').waitFor();
  });

  it('signs in from the link that started the program', async () => {
    // The PKCE verifier of an earlier OAuth start stays in the page's storage across a restart.
    const script = mainScript({ 'plugin:deep-link|get_current': { ok: ['tavelrune://auth-callback?code=good-code'] } });
    const { page } = await open(script);
    await page.locator('#oauth-card-facebook').click();
    await expect.poll(async () => (await callsNamed('plugin:opener|open_url')).length).toBe(1);
    await page.reload();
    await page.getByTestId('main-app').waitFor();
  });

  it.each([
    { link: 'tavelrune://auth?id_token=google-id-token-1', started: null, shown: 'Google sign-in expired. Try again.', detail: null },
    { link: 'tavelrune://auth-callback?error=server_error', started: 'facebook', shown: 'Google sign-in failed. Try again.', detail: /^server_error$/ },
    { link: 'tavelrune://auth?id_token=forged', started: 'google', shown: 'Google sign-in failed. Try again.', detail: /Bad ID token/ },
    {
      link: 'tavelrune://auth-callback?code=bad-code',
      started: 'facebook',
      shown: 'Sign-in failed. Try again.',
      detail: /^AuthApiError: invalid flow state, no valid flow state found/,
    },
    // No code verifier kept: the link is not this page's sign-in, and the sign-in library's text
    // for it speaks to developers.
    {
      link: 'tavelrune://auth-callback?code=bad-code',
      started: null,
      shown: 'Sign-in expired. Try again.',
      detail: /^AuthPKCECodeVerifierMissingError: PKCE code verifier not found in storage/,
    },
  ])(
    'says in plain words what went wrong with $link (sign-in started: $started), the technical text behind Details',
    async ({ link, started, shown, detail }) => {
      const { page } = await open();
      await page.getByTestId('login-card').waitFor();
      if (started !== null) {
        await page.locator(`#oauth-card-${started}`).click();
        await expect.poll(async () => (await callsNamed('plugin:opener|open_url')).length).toBe(1);
      }
      await emitEvent(page, 'deep-link://new-url', [link]);
      await expect.poll(async () => (await said(page))?.sentence).toBe(shown);
      const { detail: behind } = (await said(page))!;
      if (detail === null) expect(behind).toBeNull();
      else {
        expect(behind).toMatch(detail);
        await page.getByRole('alert').getByText('Details').click();
      }
      expect(await textsOutside(page.getByRole('alert'))).toEqual([]);
    },
  );

  it.each(['tavelrune://auth-callback?error=access_denied', 'otherscheme://auth-callback?code=good-code', 'not a url'])('ignores %s', async (link) => {
    const { page } = await open();
    await page.getByTestId('login-card').waitFor();
    await emitEvent(page, 'deep-link://new-url', [link]);
    await page.waitForTimeout(300);
    expect(await page.getByRole('alert').count()).toBe(0);
    expect(await page.getByTestId('main-app').count()).toBe(0);
    expect(suite.service.requests.filter((r) => r.path === '/auth/v1/token')).toEqual([]);
  });

  it('keeps the session across a restart and shows no login card', async () => {
    const { page } = await open();
    await signInByPassword(page);
    await page.getByTestId('main-app').waitFor();
    const seen: string[] = [];
    page.on('framenavigated', () => (seen.length = 0));
    await page.reload();
    const cards = await page.evaluate(
      () =>
        new Promise<string[]>((resolve) => {
          const found = new Set<string>();
          const look = () => {
            for (const id of ['loading-card', 'login-card', 'main-app']) if (document.querySelector(`[data-testid=${id}]`)) found.add(id);
            if (found.has('main-app')) resolve([...found]);
            else requestAnimationFrame(look);
          };
          look();
        }),
    );
    expect(cards).not.toContain('login-card');
  });

  it('logs out back to the login card and clears the native token', async () => {
    const { page } = await open();
    await signInByPassword(page);
    await page.getByTestId('main-app').waitFor();
    await page.getByRole('button', { name: 'Account' }).click();
    await page.getByRole('menuitem', { name: 'Log out' }).click();
    await page.getByTestId('login-card').waitFor();
    const tokens = (await callsNamed('set_session')).map((c) => (c.args as { token: unknown }).token);
    expect(tokens.at(-1)).toBeNull();
    expect(await page.getByTestId('window-gate-bar').count()).toBe(1);
  });

  it.each([
    { width: 1280, height: 860 },
    { width: 360, height: 640 },
  ])('says in plain words that no browser opened, the opener’s text behind Details and inside the banner at $width px', async (viewport) => {
    const refusal = `Failed to open url https://tavelrune.app/auth/google/desktop?nonce=${'c0ffee'.repeat(11).slice(0, 64)}&app=tavelrune: Operation not supported`;
    suite.opened = await openMainPage(
      suite.browser,
      suite.served.origin,
      suite.service.url,
      mainScript({ 'plugin:opener|open_url': { error: refusal } }),
      viewport,
    );
    const { page } = suite.opened;
    await page.locator('#oauth-card-google').click();
    const banner = page.getByRole('alert');
    await banner.waitFor();
    const details = banner.getByRole('group');
    expect(await banner.evaluate((alert) => alert.firstChild?.textContent)).toBe("Couldn't open your web browser. Set a default web browser, then try again.");
    expect(await banner.getByText(refusal).isVisible()).toBe(false);
    await banner.getByText('Details').click();
    expect(await details.getAttribute('open')).toBe('');
    expect(await banner.getByText(refusal).isVisible()).toBe(true);
    expect(await textsOutside(banner)).toEqual([]);
    expect(await page.locator('#oauth-card-google').isEnabled()).toBe(true);
  });
});

describe('a sign-in the service takes and never answers', () => {
  it.each([
    { end: 'the bound', shown: "The sign-in service didn't answer. Check your connection and try again." },
    { end: 'Cancel', shown: null },
  ])('ends at $end with the form usable again, and its late answer signs nobody in', async ({ end, shown }) => {
    let answer = () => undefined as void;
    suite.service.fault('POST /auth/v1/token', { until: new Promise<void>((resolve) => (answer = resolve)) });
    const { page } = await open();
    const aborted: string[] = [];
    page.on('requestfailed', (request) => aborted.push(new URL(request.url()).pathname));
    await page.clock.install();
    await signInByPassword(page);
    await page.getByLabel('Signing in').waitFor();
    await expect.poll(() => suite.service.requests.filter((r) => r.path === '/auth/v1/token').length).toBe(1);
    expect(await page.locator('#login-email').isDisabled()).toBe(true);
    if (end === 'Cancel') await page.locator('#login-cancel').click();
    else await page.clock.fastForward(30_000);
    await page.locator('#login-submit:not([disabled])').waitFor();
    expect(await page.locator('#login-submit').textContent()).toBe('Sign In');
    expect(await page.locator('#login-email').isEnabled()).toBe(true);
    expect(await page.locator('#login-cancel').count()).toBe(0);
    expect(await page.getByRole('alert').count()).toBe(shown === null ? 0 : 1);
    if (shown !== null) expect(await page.getByRole('alert').textContent()).toBe(shown);
    // The attempt's request ended with it: an answer that comes later cannot sign the player in.
    await expect.poll(() => aborted).toContain('/auth/v1/token');
    answer();
    expect(await page.getByTestId('main-app').count()).toBe(0);
  });
});
