import { beforeEach, describe, expect, it, vi } from 'vitest';
import { freshSupabase } from '../testing/freshSupabase';
import { siteAddress } from './config';
import { makeNonce, sha256Hex } from './nonce';
import {
  GOOGLE_EXPIRED,
  GOOGLE_FAILED,
  handleDeepLinks,
  nameAndMessage,
  NO_BROWSER,
  NONCE_KEY,
  passwordSignIn,
  refusalOf,
  SIGN_IN_EXPIRED,
  SIGN_IN_FAILED,
  SIGN_IN_UNAVAILABLE,
  SIGN_IN_UNREACHABLE,
  startGoogleDesktopSignIn,
  startOAuthSignIn,
} from './signIn';
import { installFakeBridge, type FakeBridge } from './testing/fakeBridge';
import { authError, type FakeSupabase } from './testing/fakeSupabase';

vi.mock('./supabase', () => import('../testing/supabaseStub').then((m) => m.supabaseModule));

let hosted: FakeSupabase;
let bridge: FakeBridge;
beforeEach(() => {
  hosted = freshSupabase();
  bridge = installFakeBridge(window, { answers: { 'plugin:opener|open_url': { ok: null } } });
});

const plain = (text: string) => ({ text, detail: null });
const ops = () => hosted.requests.map((r) => [r.op, r.detail]);

describe('deep links', () => {
  it.each<[string, unknown, unknown, unknown[]]>([
    ['a code is exchanged', ['tavelrune://auth-callback?code=abc'], undefined, [['exchangeCodeForSession', 'abc']]],
    ['the path plays no part', ['tavelrune://anything/else?code=abc'], undefined, [['exchangeCodeForSession', 'abc']]],
    ['another scheme is skipped', ['otherscheme://auth-callback?code=abc'], undefined, []],
    ['an upper-case scheme is not the program’s link', ['TAVELRUNE://auth-callback?code=abc'], undefined, []],
    ['access_denied changes nothing', ['tavelrune://auth-callback?error=access_denied'], undefined, []],
    ['another error fails the Google sign-in', ['tavelrune://auth-callback?error=server_error'], { text: GOOGLE_FAILED, detail: 'server_error' }, []],
    [
      'the error’s description goes behind it',
      ['tavelrune://auth-callback?error=server_error&error_description=Unable+to+exchange+external+code'],
      { text: GOOGLE_FAILED, detail: 'server_error: Unable to exchange external code' },
      [],
    ],
    ['an ID token without a nonce has expired', ['tavelrune://x?id_token=t'], plain(GOOGLE_EXPIRED), []],
    ['a link without anything changes nothing', ['tavelrune://auth-callback'], undefined, []],
    ['not a list', 'tavelrune://auth-callback?code=abc', undefined, []],
    ['not texts', [42, null], undefined, []],
  ])('%s', async (_, urls, shown, requests) => {
    await expect(handleDeepLinks(urls)).resolves.toEqual(shown);
    expect(ops()).toEqual(requests);
  });

  it('signs in with the ID token and the stored raw nonce, once', async () => {
    localStorage.setItem(NONCE_KEY, 'raw-nonce');
    await expect(handleDeepLinks(['tavelrune://x?id_token=tok'])).resolves.toBeUndefined();
    expect(ops()).toEqual([['signInWithIdToken', { provider: 'google', token: 'tok', nonce: 'raw-nonce' }]]);
    expect(localStorage.getItem(NONCE_KEY)).toBeNull();
    await expect(handleDeepLinks(['tavelrune://x?id_token=tok'])).resolves.toEqual(plain(GOOGLE_EXPIRED));
    expect(hosted.session).not.toBeNull();
  });

  it.each<[string, string, string, unknown, unknown]>([
    [
      'a refused code',
      'exchangeCodeForSession',
      'tavelrune://auth-callback?code=bad',
      { name: 'AuthApiError', message: 'invalid flow state, no valid flow state found', status: 400 },
      { text: SIGN_IN_FAILED, detail: 'AuthApiError: invalid flow state, no valid flow state found (HTTP 400)' },
    ],
    [
      'a code whose verifier is not kept',
      'exchangeCodeForSession',
      'tavelrune://auth-callback?code=abc',
      { name: 'AuthPKCECodeVerifierMissingError', message: 'PKCE code verifier not found in storage. This can happen if…', status: 400 },
      { text: SIGN_IN_EXPIRED, detail: 'AuthPKCECodeVerifierMissingError: PKCE code verifier not found in storage. This can happen if… (HTTP 400)' },
    ],
    [
      'a refused ID token',
      'signInWithIdToken',
      'tavelrune://x?id_token=bad',
      authError('Bad ID token'),
      { text: GOOGLE_FAILED, detail: 'AuthApiError: Bad ID token' },
    ],
    [
      'an unreachable service for an ID token',
      'signInWithIdToken',
      'tavelrune://x?id_token=t',
      { name: 'AuthRetryableFetchError', message: 'Failed to fetch', status: 0 },
      { text: SIGN_IN_UNREACHABLE, detail: 'AuthRetryableFetchError: Failed to fetch' },
    ],
  ])('says %s in plain words, the library’s text behind them', async (_, op, link, error, shown) => {
    localStorage.setItem(NONCE_KEY, 'n');
    hosted.refuse[op] = error as ReturnType<typeof authError>;
    await expect(handleDeepLinks([link])).resolves.toEqual(shown);
    expect(hosted.session).toBeNull();
  });

  it('says a link whose exchange throws in plain words', async () => {
    hosted.crash.exchangeCodeForSession = new TypeError('x is undefined');
    await expect(handleDeepLinks(['tavelrune://auth-callback?code=abc'])).resolves.toEqual({ text: SIGN_IN_FAILED, detail: 'TypeError: x is undefined' });
  });
});

describe('the Google sign-in through the web site', () => {
  it('stores a fresh nonce and opens the site page with its hash only', async () => {
    await expect(startGoogleDesktopSignIn()).resolves.toBeNull();
    const nonce = localStorage.getItem(NONCE_KEY)!;
    expect(nonce).toMatch(/^[A-Za-z0-9_-]{32}$/);
    const [call] = bridge.callsOf('plugin:opener|open_url');
    expect(call.args).toEqual({ url: `${siteAddress}/auth/google/desktop?nonce=${await sha256Hex(nonce)}&app=tavelrune` });
    expect((call.args as { url: string }).url).not.toContain(nonce);
  });

  it('answers a browser that cannot be opened in plain words, the opener’s text aside', async () => {
    bridge.answer('plugin:opener|open_url', { error: 'Failed to open url https://x: Operation not supported' });
    await expect(startGoogleDesktopSignIn()).resolves.toEqual({ text: NO_BROWSER, detail: 'Failed to open url https://x: Operation not supported' });
  });

  it('makes a new 32-character nonce each time', () => {
    const nonces = new Set(Array.from({ length: 20 }, makeNonce));
    expect(nonces.size).toBe(20);
    for (const nonce of nonces) expect(nonce).toMatch(/^[A-Za-z0-9_-]{32}$/);
  });

  it.each([
    ['', 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855'],
    ['abc', 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad'],
    ['The quick brown fox jumps over the lazy dog', 'd7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592'],
  ])('sha256Hex(%j)', async (text, hex) => expect(await sha256Hex(text)).toBe(hex));
});

describe('OAuth and password', () => {
  it('starts the provider sign-in with the auth-callback link and opens its address', async () => {
    await expect(startOAuthSignIn('facebook')).resolves.toBeNull();
    expect(ops()).toEqual([['signInWithOAuth', { provider: 'facebook', options: { redirectTo: 'tavelrune://auth-callback', skipBrowserRedirect: true } }]]);
    expect(bridge.callsOf('plugin:opener|open_url')[0].args).toEqual({ url: 'https://hosted.example/auth/v1/authorize?provider=facebook' });
  });

  it('answers a refused OAuth start in plain words, its name and message aside', async () => {
    hosted.refuse.signInWithOAuth = authError('provider is not enabled', 'AuthApiError');
    await expect(startOAuthSignIn('google')).resolves.toEqual({
      text: "Couldn't start the Google sign-in. Try again.",
      detail: 'AuthApiError: provider is not enabled',
    });
    expect(bridge.calls).toEqual([]);
  });

  it('answers the opener’s refusal of the provider’s address in plain words', async () => {
    bridge.answer('plugin:opener|open_url', { error: 'Failed to open url x: Operation not supported' });
    await expect(startOAuthSignIn('facebook')).resolves.toEqual({ text: NO_BROWSER, detail: 'Failed to open url x: Operation not supported' });
  });

  it.each([
    [null, null],
    [authError('Invalid login credentials'), { text: 'Invalid login credentials', detail: null }],
  ])('password sign-in answers %j', async (refusal, shown) => {
    if (refusal) hosted.refuse.signInWithPassword = refusal;
    await expect(passwordSignIn('p@example.org', 'pw')).resolves.toEqual(shown);
  });

  it.each<[string, unknown, boolean, unknown]>([
    ['the service’s answer to what was typed', { name: 'AuthApiError', message: 'Email not confirmed', status: 400 }, true, plain('Email not confirmed')],
    [
      'the library’s check of what was typed',
      { name: 'AuthWeakPasswordError', message: 'Password is too weak', status: 422 },
      true,
      plain('Password is too weak'),
    ],
    [
      'a service answer to what was not typed',
      { name: 'AuthApiError', message: 'flow state has expired', status: 400 },
      false,
      { text: SIGN_IN_FAILED, detail: 'AuthApiError: flow state has expired (HTTP 400)' },
    ],
    [
      'an answer that reads like the inside of a program',
      { name: 'AuthApiError', message: 'Failed to establish a new connection: [Errno 111] Connection refused', status: 400 },
      true,
      { text: SIGN_IN_FAILED, detail: 'AuthApiError: Failed to establish a new connection: [Errno 111] Connection refused (HTTP 400)' },
    ],
    [
      "a database's refusal passed on as the answer",
      { name: 'AuthApiError', message: 'pq: duplicate key value violates unique constraint "users_email_partial_key"', status: 422 },
      true,
      {
        text: SIGN_IN_FAILED,
        detail: 'AuthApiError: pq: duplicate key value violates unique constraint "users_email_partial_key" (HTTP 422)',
      },
    ],
    [
      'an unreachable service',
      { name: 'AuthRetryableFetchError', message: 'Failed to fetch', status: 0 },
      true,
      { text: SIGN_IN_UNREACHABLE, detail: 'AuthRetryableFetchError: Failed to fetch' },
    ],
    [
      'a failing service',
      { name: 'AuthRetryableFetchError', message: '{}', status: 502 },
      true,
      { text: SIGN_IN_UNAVAILABLE, detail: 'AuthRetryableFetchError: {} (HTTP 502)' },
    ],
    [
      'an unreadable answer',
      { name: 'AuthUnknownError', message: 'Unexpected token \'<\', "<html>" is not valid JSON' },
      true,
      { text: SIGN_IN_UNAVAILABLE, detail: 'AuthUnknownError: Unexpected token \'<\', "<html>" is not valid JSON' },
    ],
    ['an empty message', { name: 'AuthApiError', message: '{}', status: 418 }, true, { text: SIGN_IN_FAILED, detail: 'AuthApiError: {} (HTTP 418)' }],
    ['a client that cannot be made', new Error('supabaseKey is required.'), true, { text: SIGN_IN_FAILED, detail: 'Error: supabaseKey is required.' }],
    ['a text', 'plain', true, { text: SIGN_IN_FAILED, detail: 'Error: plain' }],
  ])('refusalOf %s', (_, error, typed, shown) => expect(refusalOf(error, SIGN_IN_FAILED, typed)).toEqual(shown));

  it.each<[unknown, string]>([
    [new TypeError('bad'), 'TypeError: bad'],
    [{ name: 'AuthApiError', message: 'm' }, 'AuthApiError: m'],
    [{ message: 'm' }, 'Error: m'],
    ['text', 'Error: text'],
  ])('nameAndMessage(%j)', (error, text) => expect(nameAndMessage(error)).toBe(text));
});
