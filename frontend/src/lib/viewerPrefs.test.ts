import { beforeEach, describe, expect, it, vi } from 'vitest';
import { authError, type FakeSupabase } from './testing/fakeSupabase';
import { freshSupabase } from '../testing/freshSupabase';
import { loadViewerPref, readViewerPref, saveViewerPref } from './viewerPrefs';

vi.mock('./supabase', () => import('../testing/supabaseStub').then((m) => m.supabaseModule));

let hosted: FakeSupabase;
const USER = { id: 'u1', email: 'p@example.org' };

beforeEach(() => {
  hosted = freshSupabase();
});

const row = (key: string, payload: unknown, user_id = USER.id) => ({ user_id, key, payload, updated_at: 'then' });

describe('reading a viewer preference', () => {
  it('answers null without reading the table while nobody is signed in', async () => {
    hosted.tables.user_viewer_prefs.push(row('k', 1));
    await expect(loadViewerPref('k')).resolves.toBeNull();
    expect(hosted.requests.map((r) => r.op)).toEqual(['getSession', 'getUser']);
  });

  it.each<[string, unknown[], unknown]>([
    ['the stored payload', [row('track_tables', { auto: true })], { auto: true }],
    ['null when nothing is stored', [], null],
    ['only the signed-in player’s row', [row('track_tables', 'theirs', 'u2')], null],
    ['a stored JSON null as null', [row('track_tables', null)], null],
  ])('answers %s', async (_, rows, payload) => {
    hosted.signIn(USER);
    hosted.tables.user_viewer_prefs.push(...(rows as never[]));
    await expect(readViewerPref('track_tables')).resolves.toEqual({ ok: true, value: payload });
    expect(hosted.requests.map((r) => r.op)).toEqual(['getSession', 'select:user_viewer_prefs']);
  });

  it('takes the player from the session in memory once for reads and writes asked together, never from the service', async () => {
    hosted.signIn(USER);
    hosted.tables.user_viewer_prefs.push(row('a', 1), row('b', 2));
    const reads = await Promise.all([readViewerPref('a'), readViewerPref('b'), loadViewerPref('c'), saveViewerPref('d', 4)]);
    expect(reads.slice(0, 3)).toEqual([{ ok: true, value: 1 }, { ok: true, value: 2 }, null]);
    expect(hosted.requests.filter((r) => r.op.startsWith('get')).map((r) => r.op)).toEqual(['getSession']);
  });

  it.each([
    ['a refusal', (h: FakeSupabase) => (h.refuse['select:user_viewer_prefs'] = authError('permission denied')), 'permission denied'],
    ['a network failure', (h: FakeSupabase) => (h.crash['select:user_viewer_prefs'] = new TypeError('Failed to fetch')), expect.any(TypeError)],
  ])('tells %s apart from nothing stored, and warns', async (_, arrange, logged) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    hosted.signIn(USER);
    arrange(hosted);
    const read = await readViewerPref('track_hotkeys');
    expect(read.ok).toBe(false);
    await expect(loadViewerPref('track_hotkeys')).resolves.toBeNull();
    expect(warn).toHaveBeenCalledWith("[viewerPrefs] load 'track_hotkeys' failed:", logged);
  });
});

describe('saving a viewer preference', () => {
  it('writes the row for the signed-in player, replacing the earlier one', async () => {
    hosted.signIn(USER);
    await saveViewerPref('database_period', 'week');
    await saveViewerPref('database_period', 'month');
    expect(hosted.tables.user_viewer_prefs).toEqual([
      { user_id: 'u1', key: 'database_period', payload: 'month', updated_at: expect.stringMatching(/^\d{4}-\d\d-\d\dT.*Z$/) },
    ]);
  });

  it('writes nothing while nobody is signed in', async () => {
    await saveViewerPref('database_period', 'week');
    expect(hosted.tables.user_viewer_prefs).toEqual([]);
  });

  it('never fails, and warns on a refusal', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    hosted.signIn(USER);
    hosted.refuse['upsert:user_viewer_prefs'] = authError('new row violates row-level security policy');
    await expect(saveViewerPref('k', 1)).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith("[viewerPrefs] save 'k' failed:", 'new row violates row-level security policy');
  });

  it('stores the value chosen last, whatever order the requests would finish in', async () => {
    hosted.signIn(USER);
    // The first write is slow to reach the service; later ones are quick.
    const release: Array<() => void> = [];
    hosted.before = (op, detail) => {
      if (op === 'upsert:user_viewer_prefs' && (detail as { payload: unknown }).payload === 'first') {
        return new Promise<void>((resolve) => release.push(resolve));
      }
    };
    const writes = [saveViewerPref('k', 'first'), saveViewerPref('k', 'second'), saveViewerPref('k', 'third'), saveViewerPref('other', 'x')];
    await vi.waitFor(() => expect(release).toHaveLength(1));
    expect(hosted.tables.user_viewer_prefs.map((r) => [r.key, r.payload])).toEqual([['other', 'x']]);
    release[0]();
    await Promise.all(writes);
    expect(hosted.tables.user_viewer_prefs.find((r) => r.key === 'k')?.payload).toBe('third');
    // The waiting values are folded into one write of the newest.
    const sent = hosted.requests.filter((r) => r.op === 'upsert:user_viewer_prefs').map((r) => r.detail as { key: string; payload: unknown });
    expect(sent.filter((r) => r.key === 'k').map((r) => r.payload)).toEqual(['first', 'third']);
  });

  it('drops a value still waiting for its turn once another player is signed in', async () => {
    hosted.signIn(USER);
    const release: Array<() => void> = [];
    hosted.before = (op, detail) => {
      if (op === 'upsert:user_viewer_prefs' && (detail as { payload: unknown }).payload === 'first') {
        return new Promise<void>((resolve) => release.push(resolve));
      }
    };
    const writes = [saveViewerPref('track_tables', 'first'), saveViewerPref('track_tables', 'second')];
    await vi.waitFor(() => expect(release).toHaveLength(1));
    hosted.signOutNow();
    hosted.signIn({ id: 'u2' });
    release[0]();
    await Promise.all(writes);
    expect(hosted.tables.user_viewer_prefs.map((r) => [r.user_id, r.payload])).toEqual([['u1', 'first']]);
    await saveViewerPref('track_tables', 'theirs');
    expect(hosted.tables.user_viewer_prefs.map((r) => [r.user_id, r.payload])).toEqual([
      ['u1', 'first'],
      ['u2', 'theirs'],
    ]);
  });
});
