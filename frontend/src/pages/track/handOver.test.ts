import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../lib/testing/fakeBridge';
import { authError, type FakeSupabase } from '../../lib/testing/fakeSupabase';
import { freshSupabase } from '../../testing/freshSupabase';
import { onHandedOverHotkeys } from '../../lib/handedOverHotkeys';
import { handOverSettings } from './handOver';

vi.mock('../../lib/supabase', () => import('../../testing/supabaseStub').then((m) => m.supabaseModule));

let hosted: FakeSupabase;
let bridge: FakeBridge;
const DEFAULT_HUD = { id: 'default', name: 'Default', format: '', card_game: '', table_size: '', stats: [], rows: [['vpip', 'pfr', 'hands']] };
const store = (key: string, payload: unknown) => hosted.tables.user_viewer_prefs.push({ user_id: 'u1', key, payload, updated_at: 'then' });
const sent = () => Object.fromEntries(bridge.calls.map((c) => [c.name, c.args]));

beforeEach(() => {
  hosted = freshSupabase();
  hosted.signIn({ id: 'u1' });
  bridge = installFakeBridge(window, {
    answers: { hud_layout: { ok: null }, hud_defs: { ok: null }, tables_grid: { ok: {} }, set_hotkeys: { ok: [] } },
  });
});

describe('the settings hand-over', () => {
  it('sends an empty layout and the default HUD, and no grid or hotkeys, when nothing is stored', async () => {
    await handOverSettings();
    expect(sent()).toEqual({ hud_layout: { layout: {} }, hud_defs: { huds: [DEFAULT_HUD] } });
  });

  it('sends each stored setting with its command', async () => {
    store('track_hud_layout', { 'seat:0': [[0.1, 0.2]] });
    store('track_huds', [{ id: 'default', name: 'Mine', icon: '★', rows: [['vpip', 'alias'], ['alias'], ['3bet']] }]);
    store('track_tables', { cells: { 'HDMI-1': 6 }, auto: true, pop: true, hover: false });
    store('track_hotkeys', { fold: 'F1', mark: 'F9' });
    await handOverSettings();
    expect(sent()).toEqual({
      hud_layout: { layout: { 'seat:0': [[0.1, 0.2]] } },
      hud_defs: { huds: [{ id: 'default', name: 'Mine', rows: [['vpip'], ['3bet']] }] },
      tables_grid: { grid: { cells: { 'HDMI-1': 6 }, auto: true, pop: true, hover: false } },
      set_hotkeys: { keys: { fold: 'F1', mark: 'F9' } },
    });
  });

  it('after a failed read sends nothing for the item, logs it, and goes on with the others', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    store('track_tables', { cells: {}, auto: false, pop: false, hover: false });
    store('track_hotkeys', { fold: 'F1' });
    hosted.refuseIf = (op, detail) => {
      const key = (detail as { filters?: Array<[string, unknown]> })?.filters?.find(([k]) => k === 'key')?.[1];
      return op === 'select:user_viewer_prefs' && (key === 'track_hud_layout' || key === 'track_hotkeys') ? authError('timeout') : undefined;
    };
    await handOverSettings();
    expect(Object.keys(sent()).sort()).toEqual(['hud_defs', 'tables_grid']);
    expect(error).toHaveBeenCalledWith('[selvanite] HUD layout not read', expect.anything());
    expect(error).toHaveBeenCalledWith('[selvanite] hotkeys not read', expect.anything());
  });

  it('sends no HUDs when the stored ones cannot be read, rather than the default alone', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    store('track_huds', [{ id: 'mine', rows: [['vpip']] }]);
    hosted.refuseIf = (op, detail) => {
      const key = (detail as { filters?: Array<[string, unknown]> })?.filters?.find(([k]) => k === 'key')?.[1];
      return op === 'select:user_viewer_prefs' && key === 'track_huds' ? authError('timeout') : undefined;
    };
    await handOverSettings();
    expect(Object.keys(sent())).toEqual(['hud_layout']);
    expect(error).toHaveBeenCalledWith('[selvanite] HUDs not read', expect.anything());
  });

  it('logs a command that fails and still sends the rest', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    store('track_tables', { cells: {}, auto: false, pop: false, hover: false });
    bridge.answer('tables_grid', { error: 'invalid args `grid` for command `tables_grid`: missing field `cells`' });
    await handOverSettings();
    expect(Object.keys(sent()).sort()).toEqual(['hud_defs', 'hud_layout', 'tables_grid']);
    expect(error).toHaveBeenCalledWith('[selvanite] tables grid not read', 'invalid args `grid` for command `tables_grid`: missing field `cells`');
  });

  it('logs a command the native side does not route yet, and goes on', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    bridge = installFakeBridge(window, { answers: { hud_defs: { ok: null } } });
    await handOverSettings();
    expect(error).toHaveBeenCalledWith('[selvanite] HUD layout not read', 'Command hud_layout not found');
    expect(bridge.callsOf('hud_defs')).toHaveLength(1);
  });

  it('sends nothing once the frame is gone', async () => {
    await handOverSettings(() => false);
    expect(bridge.calls).toEqual([]);
  });

  it('passes the rows set_hotkeys answered on to a page that asked before they landed', async () => {
    const rows = [{ action: 'mark', key: 'F2', default: 'F9', error: null }];
    bridge.answer('set_hotkeys', { ok: rows });
    store('track_hotkeys', { mark: 'F2' });
    const heard: unknown[] = [];
    const end = onHandedOverHotkeys((answer) => heard.push(answer));
    await handOverSettings();
    end();
    expect(heard).toEqual([rows]);
  });
});
