import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { freshSupabase } from '../testing/freshSupabase';
import { readTrackerSettings, writeTrackerSettings } from './goals/hearthlogStore';
import { defaultSettings } from './goals/settings';
import { onPendingSettings, pendingSettingsCount, resumePendingSettings, RETRY_DELAYS_MS } from './pendingSettings';
import type { FakeSupabase } from './testing/fakeSupabase';
import { readViewerPref, saveViewerPref } from './viewerPrefs';

vi.mock('./supabase', () => import('../testing/supabaseStub').then((m) => m.supabaseModule));

let hosted: FakeSupabase;
const USER = { id: 'u1', email: 'p@example.org' };
const down = (h: FakeSupabase) => {
  h.crash['upsert:user_viewer_prefs'] = new TypeError('Failed to fetch');
  h.crash['upsert:hearthlog_settings'] = new TypeError('Failed to fetch');
};
const up = (h: FakeSupabase) => {
  h.crash = {};
};
/** The waiting count as the footer sees it, once it has settled. */
const waiting = async () => {
  for (let turn = 0; turn < 20; turn += 1) await Promise.resolve();
  return pendingSettingsCount();
};

beforeEach(() => {
  hosted = freshSupabase();
  hosted.signIn(USER);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  const end = onPendingSettings(() => undefined);
  return end;
});
afterEach(() => vi.useRealTimers());

describe('a setting changed while the service is down', () => {
  it('is kept, read back as the newest value, and sent by itself once the service answers', async () => {
    hosted.tables.user_viewer_prefs.push({ user_id: 'u1', key: 'track_tables', payload: { pop: false }, updated_at: 'then' });
    vi.useFakeTimers();
    down(hosted);
    await saveViewerPref('track_tables', { pop: true });
    expect(hosted.tables.user_viewer_prefs[0].payload).toEqual({ pop: false });
    expect(await waiting()).toBe(1);
    await expect(readViewerPref('track_tables')).resolves.toEqual({ ok: true, value: { pop: true } });

    up(hosted);
    await vi.advanceTimersByTimeAsync(RETRY_DELAYS_MS[0]);
    expect(hosted.tables.user_viewer_prefs.map((r) => r.payload)).toEqual([{ pop: true }]);
    expect(await waiting()).toBe(0);
  });

  it('survives the page being opened again, and the new page sends it', async () => {
    down(hosted);
    const goals = { ...defaultSettings(), daily_goal_hands: 1234 };
    await writeTrackerSettings(goals, 0);
    expect(hosted.tables.hearthlog_settings).toEqual([]);
    // A new page: the program's memory is gone, the page's storage is not.
    const storage = localStorage.getItem('selvanite.pendingSettings');
    hosted = freshSupabase();
    hosted.signIn(USER);
    localStorage.setItem('selvanite.pendingSettings', storage!);
    hosted.tables.hearthlog_settings.push({ user_id: 'u1', payload: defaultSettings(), updated_at: 'then' });
    const read = await readTrackerSettings();
    expect(read.ok && read.settings.daily_goal_hands).toBe(1234);
    await resumePendingSettings();
    expect(hosted.tables.hearthlog_settings.map((r) => (r.payload as { daily_goal_hands: number }).daily_goal_hands)).toEqual([1234]);
    expect(localStorage.getItem('selvanite.pendingSettings')).toBeNull();
  });

  it('is dropped, not sent again, when the service refuses the row itself', async () => {
    vi.useFakeTimers();
    hosted.refuse['upsert:user_viewer_prefs'] = { name: 'PostgrestError', message: 'new row violates row-level security policy', status: 403 };
    await saveViewerPref('k', 1);
    await vi.advanceTimersByTimeAsync(RETRY_DELAYS_MS.reduce((a, b) => a + b));
    expect(hosted.requests.filter((r) => r.op === 'upsert:user_viewer_prefs')).toHaveLength(1);
    expect(await waiting()).toBe(0);
  });
});
