import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { SelvaniteBridge } from '../../lib/bridge';
import { installFakeBridge, type FakeBridge } from '../../lib/testing/fakeBridge';
import { authError, type FakeSupabase } from '../../lib/testing/fakeSupabase';
import { freshSupabase } from '../../testing/freshSupabase';
import { SIGN_IN_NOT_SET_UP } from '../../lib/signIn';
import { SignInGate } from './SignInGate';

vi.mock('../../lib/supabase', () => import('../../testing/supabaseStub').then((m) => m.supabaseModule));

let hosted: FakeSupabase;
let bridge: FakeBridge;

type Listen = SelvaniteBridge['listen'];

function renderGate(script: Parameters<typeof installFakeBridge>[1] = {}, loaded?: Promise<unknown>, wrapListen?: (listen: Listen) => Listen) {
  bridge = installFakeBridge(window, script);
  const fake = window.__SELVANITE__!;
  if (wrapListen) window.__SELVANITE__ = { ...fake, listen: wrapListen((event, callback) => fake.listen(event, callback)) };
  const seen = new Set<string>();
  const observer = new MutationObserver(() => {
    for (const id of ['loading-card', 'login-card', 'content']) if (document.querySelector(`[data-testid=${id}]`)) seen.add(id);
  });
  observer.observe(document.body, { childList: true, subtree: true });
  render(
    <SignInGate app="track" loaded={loaded}>
      <div data-testid="content">signed in</div>
    </SignInGate>,
  );
  if (screen.queryByTestId('loading-card')) seen.add('loading-card');
  return seen;
}

beforeEach(() => {
  hosted = freshSupabase();
});

describe('the gate’s phases', () => {
  it('shows the loading card, then the content for a stored session, never the login card', async () => {
    hosted.session = { access_token: 't', user: { id: 'u1', email: 'p@example.org' } };
    const seen = renderGate();
    expect(screen.getByTestId('loading-card')).toHaveTextContent('TavelruneChecking your access…');
    await screen.findByTestId('content');
    expect([...seen]).toEqual(['loading-card', 'content']);
  });

  it.each([
    ['is there', (load: () => void) => load()],
    ['failed to load (the content shows its error)', (_load: () => void, fail: () => void) => fail()],
  ])('keeps the loading card for a stored session until the content’s code %s, then shows the content', async (_case, settle) => {
    hosted.session = { access_token: 't', user: { id: 'u1', email: 'p@example.org' } };
    let load = () => undefined as void;
    let fail = () => undefined as void;
    const seen = renderGate({}, new Promise<void>((resolve, reject) => ((load = resolve), (fail = () => reject(new Error('no chunk'))))));
    await waitFor(() => expect(hosted.requests.map((r) => r.op)).toContain('getSession'));
    // The session's answer reaches the gate through promises alone: one flush and it is taken.
    await act(async () => undefined);
    expect(screen.getByTestId('loading-card')).toBeInTheDocument();
    await act(async () => settle(load, fail));
    await screen.findByTestId('content');
    expect([...seen]).toEqual(['loading-card', 'content']);
  });

  it('shows the login card without a session, and the content after a sign-in', async () => {
    renderGate();
    await screen.findByTestId('login-card');
    await act(async () => hosted.signIn({ id: 'u1' }));
    await screen.findByTestId('content');
    await act(async () => hosted.signOutNow());
    await screen.findByTestId('login-card');
  });

  it('says in plain words that sign-in cannot start when the client cannot be made, its error behind Details, and follows no deep link', async () => {
    hosted = freshSupabase({ creationError: new Error('Invalid supabaseUrl: Must be a valid HTTP or HTTPS URL.') });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    renderGate({ answers: { 'plugin:deep-link|get_current': { ok: ['tavelrune://auth-callback?code=abc'] } } });
    const alert = await screen.findByRole('alert');
    expect(alert.firstChild?.textContent).toBe(SIGN_IN_NOT_SET_UP);
    expect(within(alert).getByText('Error: Invalid supabaseUrl: Must be a valid HTTP or HTTPS URL.').closest('details')).not.toBeNull();
    expect(warn).toHaveBeenCalledWith('[selvanite] sign-in failed:', 'Error: Invalid supabaseUrl: Must be a valid HTTP or HTTPS URL.');
    expect(bridge.listenerCount('deep-link://new-url')).toBe(0);
    expect(bridge.callsOf('plugin:deep-link|get_current')).toEqual([]);
  });

  it('finishes a sign-in from the link that started the program before reading the session', async () => {
    renderGate({ answers: { 'plugin:deep-link|get_current': { ok: ['tavelrune://auth-callback?code=abc'] } } });
    await screen.findByTestId('content');
    expect(hosted.requests[0]).toEqual({ op: 'exchangeCodeForSession', detail: 'abc' });
  });

  it('asks for the link that started the program while the deep-link listener is still being set up', async () => {
    let listening: () => void = () => undefined;
    renderGate(
      { answers: { 'plugin:deep-link|get_current': { ok: ['tavelrune://auth-callback?code=abc'] } } },
      undefined,
      (listen) => (event, callback) => new Promise((resolve) => (listening = () => resolve(listen(event, callback)))),
    );
    await waitFor(() => expect(bridge.callsOf('plugin:deep-link|get_current')).toHaveLength(1));
    act(() => listening());
    await screen.findByTestId('content');
    expect(bridge.listenerCount('deep-link://new-url')).toBe(1);
  });

  it('takes a failed current-link query as no link', async () => {
    renderGate({ answers: { 'plugin:deep-link|get_current': { error: 'Command plugin:deep-link|get_current not allowed by ACL' } } });
    await screen.findByTestId('login-card');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('finishes a sign-in from a link that arrives while the login card shows', async () => {
    renderGate();
    await screen.findByTestId('login-card');
    await waitFor(() => expect(bridge.listenerCount('deep-link://new-url')).toBe(1));
    await act(async () => bridge.emit('deep-link://new-url', ['tavelrune://auth-callback?code=abc']));
    await screen.findByTestId('content');
  });

  it('keeps the tiles and the form disabled while a provider sign-in is under way', async () => {
    renderGate();
    await screen.findByTestId('login-card');
    let answer: (value: null) => void = () => undefined;
    bridge.handle('plugin:opener|open_url', () => new Promise((resolve) => (answer = resolve)));
    bridge.answer('site', { ok: 'https://api.example' });
    await userEvent.click(document.getElementById('oauth-card-google')!);
    for (const id of ['oauth-card-google', 'oauth-card-facebook', 'login-email', 'login-password', 'login-submit']) {
      expect(document.getElementById(id)).toBeDisabled();
    }
    await act(async () => answer(null));
    await waitFor(() => expect(document.getElementById('login-submit')).toBeEnabled());
  });

  it('starts the OAuth sign-in for Google when the program talks to a local site', async () => {
    renderGate({ answers: { site: { ok: 'http://localhost:8080' }, 'plugin:opener|open_url': { ok: null } } });
    await screen.findByTestId('login-card');
    await waitFor(() => expect(bridge.callsOf('site')).toHaveLength(1));
    await userEvent.click(document.getElementById('oauth-card-google')!);
    await waitFor(() => expect(bridge.callsOf('plugin:opener|open_url')).toHaveLength(1));
    expect(hosted.requests.find((r) => r.op === 'signInWithOAuth')?.detail).toMatchObject({ provider: 'google' });
  });

  it('shows a refused password sign-in and clears the error at the next attempt', async () => {
    hosted.refuse.signInWithPassword = authError('Invalid login credentials');
    renderGate();
    await screen.findByTestId('login-card');
    await userEvent.type(document.getElementById('login-email')!, 'p@example.org');
    await userEvent.type(document.getElementById('login-password')!, 'nope');
    await userEvent.click(document.getElementById('login-submit')!);
    expect(await screen.findByRole('alert')).toHaveTextContent('Invalid login credentials');
    hosted.refuse.signInWithPassword = undefined;
    await userEvent.click(document.getElementById('login-submit')!);
    await screen.findByTestId('content');
  });
});
