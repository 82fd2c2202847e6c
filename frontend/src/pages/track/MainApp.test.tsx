import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../lib/testing/fakeBridge';
import { authError, type FakeSupabase } from '../../lib/testing/fakeSupabase';
import { freshSupabase } from '../../testing/freshSupabase';
import { frameCount } from '../../ui/frameCount';
import { MainApp, RESULTS_ROUTE, STATUS_POLL_MS } from './MainApp';

vi.mock('../../lib/supabase', () => import('../../testing/supabaseStub').then((m) => m.supabaseModule));

let hosted: FakeSupabase;
let bridge: FakeBridge;
let job: unknown = null;

const ok = (value: unknown) => ({ ok: value });
const STATUS = {
  api: '',
  signed_in: true,
  folders: [],
  synced_ago_s: null,
  busy: false,
  error: null,
  marks_today: 0,
  marks_pending: 0,
  uploads: 0,
  save_error: null,
  rooms_without_folder: [],
};

beforeEach(() => {
  hosted = freshSupabase();
  hosted.signIn({ id: 'u1', email: 'player@example.org' }, 'token-1');
  bridge = installFakeBridge(window, {
    answers: {
      'plugin:app|version': ok('0.1.3'),
      'plugin:window|is_maximized': ok(false),
      status: ok(STATUS),
      set_session: ok(null),
      set_hud: ok(null),
      hud_layout: ok(null),
      hud_defs: ok(null),
      update_pending: ok(null),
    },
  });
  job = null;
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: string) => {
      if (input.startsWith('/api/user-hand-import/status')) return new Response(JSON.stringify(job ? { job } : {}), { status: 200 });
      return new Response('[]', { status: 200 });
    }),
  );
});
afterEach(() => {
  // A frame still to come is drawn: what waits for it goes on.
  if (vi.isFakeTimers()) vi.advanceTimersToNextFrame();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const hudSent = () => bridge.callsOf('set_hud').map((c) => (c.args as { on: boolean }).on);
const tokensSent = () => bridge.callsOf('set_session').map((c) => (c.args as { token: unknown }).token);

describe('the main page', () => {
  // First of the file: no frame of this page has been drawn yet.
  it('starts its reads once the frame is drawn, and none while it waits to be', async () => {
    vi.useFakeTimers({ toFake: ['requestAnimationFrame'] });
    const fetched = vi.mocked(fetch);
    render(<MainApp />);
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(bridge.callsOf('status')).toHaveLength(0);
    expect(bridge.callsOf('set_session')).toHaveLength(0);
    expect(bridge.callsOf('plugin:app|version')).toHaveLength(0);
    expect(fetched).not.toHaveBeenCalledWith(RESULTS_ROUTE);
    expect(fetched).not.toHaveBeenCalledWith('/api/user-hand-import/status');
    expect(hosted.requests.filter((r) => r.op === 'select:user_grid_settings')).toHaveLength(0);
    await act(async () => vi.advanceTimersToNextFrame());
    await waitFor(() => expect(bridge.callsOf('status')).toHaveLength(1));
    await waitFor(() => expect(fetched).toHaveBeenCalledWith('/api/user-hand-import/status'));
    await waitFor(() => expect(hosted.requests.filter((r) => r.op === 'select:user_grid_settings')).not.toHaveLength(0));
    await waitFor(() => expect(tokensSent()).toEqual(['token-1']));
    await waitFor(() => expect(fetched).toHaveBeenCalledWith(RESULTS_ROUTE));
    await waitFor(() => expect(hudSent()).toEqual([true]));
  });

  it('pushes the session at mount and again on every change', async () => {
    render(<MainApp />);
    await waitFor(() => expect(tokensSent()).toEqual(['token-1']));
    await act(async () => hosted.signIn({ id: 'u1', email: 'player@example.org' }, 'token-2'));
    await act(async () => hosted.signOutNow());
    expect(tokensSent()).toEqual(['token-1', 'token-2', null]);
  });

  it('flips the HUD switch once per hud-toggle, also when two come together', async () => {
    render(<MainApp />);
    await waitFor(() => expect(hudSent()).toEqual([true]));
    await waitFor(() => expect(bridge.listenerCount('hud-toggle')).toBe(1));
    await act(async () => bridge.emit('hud-toggle'));
    await waitFor(() => expect(hudSent()).toEqual([true, false]));
    await act(async () => {
      bridge.emit('hud-toggle');
      bridge.emit('hud-toggle');
      bridge.emit('hud-toggle');
    });
    await waitFor(() => expect(screen.getByRole('checkbox', { name: 'HUD' })).toBeChecked());
  });

  it('stores the layout and definitions that overlays and the editor save', async () => {
    render(<MainApp />);
    await waitFor(() => expect(bridge.listenerCount('hud-layout-save')).toBe(1));
    await act(async () => {
      bridge.emit('hud-layout-save', { 'seat:1': [[1, 2]] });
      bridge.emit('hud-defs-save', [{ id: 'x', rows: [] }]);
    });
    await waitFor(() =>
      expect(hosted.tables.user_viewer_prefs.map((r) => [r.key, r.payload])).toEqual(
        expect.arrayContaining([
          ['track_hud_layout', { 'seat:1': [[1, 2]] }],
          ['track_huds', [{ id: 'x', rows: [] }]],
        ]),
      ),
    );
  });

  it('stops its polls and listeners when it goes away', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'setTimeout', 'clearTimeout', 'requestAnimationFrame'] });
    const { unmount } = render(<MainApp />);
    // The first poll goes once the frame is drawn (within two frames of 16 ms).
    await act(() => vi.advanceTimersByTimeAsync(32 + STATUS_POLL_MS * 2));
    const polls = bridge.callsOf('status').length;
    expect(polls).toBe(3);
    expect(frameCount.value).toBe(1);
    unmount();
    await act(() => vi.advanceTimersByTimeAsync(STATUS_POLL_MS * 3));
    expect(bridge.callsOf('status')).toHaveLength(polls);
    expect(bridge.listenerCount('hud-toggle')).toBe(0);
    expect(frameCount.value).toBe(0);
  });

  it('reads the status again when a folder edit is refused, and shows that the settings are not saved', async () => {
    const sentence = 'Your settings could not be saved: the disk is full or read-only.';
    const listed = { ...STATUS, folders: [{ room: 'HH', account: '', path: '/hh', custom: true }] };
    // The native side: the edit holds in memory, its save fails, the status says so from then on.
    bridge.answer('remove_folder', { error: sentence });
    bridge.handle('status', () => (bridge.callsOf('remove_folder').length > 0 ? { ...listed, save_error: sentence } : listed));
    // No poll: the status is read again at once.
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'requestAnimationFrame'] });
    render(<MainApp />);
    await act(async () => vi.advanceTimersToNextFrame());
    await waitFor(() => expect(bridge.callsOf('status')).toHaveLength(1));
    fireEvent.click(screen.getByRole('button', { name: 'Auto import' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Remove' }));
    await waitFor(() => expect(screen.getByTestId('status-line')).toHaveTextContent(sentence));
    expect(bridge.callsOf('status')).toHaveLength(2);
    expect(bridge.callsOf('remove_folder')).toHaveLength(1);
  });

  it('renders the service’s text as text, never as markup', async () => {
    bridge.answer('status', ok({ ...STATUS, error: '<img src=x onerror="window.__owned=1">disk full' }));
    render(<MainApp />);
    await waitFor(() => expect(screen.getByTestId('status-line')).toHaveTextContent('<img src=x onerror="window.__owned=1">disk full'));
    expect(document.querySelector('[data-testid=status-line] img')).toBeNull();
  });

  it.each([
    { second: 'ok', stored: ['Foo', 'Bar'] },
    { second: 'fails', stored: ['Foo'] },
  ])('after a failed read of the unsupported rooms, a new room is added only to what is stored ($second)', async ({ second, stored }) => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    hosted.tables.user_viewer_prefs.push({ user_id: 'u1', key: 'track_unsupported_rooms', payload: ['Foo'], updated_at: 'then' });
    let reads = 0;
    hosted.refuseIf = (op, detail) => {
      const key = (detail as { filters?: Array<[string, unknown]> })?.filters?.find(([k]) => k === 'key')?.[1];
      if (op !== 'select:user_viewer_prefs' || key !== 'track_unsupported_rooms') return undefined;
      reads += 1;
      return reads === 1 || second === 'fails' ? authError('timeout') : undefined;
    };
    job = { status: 'completed', parsed_hands: 0, unsupported_rooms: [{ room: 'Bar' }] };
    render(<MainApp />);
    expect(await screen.findByText('Not supported yet: Bar')).toBeInTheDocument();
    await waitFor(() => expect(reads).toBe(2));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(hosted.tables.user_viewer_prefs.find((r) => r.key === 'track_unsupported_rooms')?.payload).toEqual(stored);
  });
});
