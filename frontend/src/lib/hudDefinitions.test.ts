import { beforeEach, expect, it, vi } from 'vitest';
import { freshSupabase } from '../testing/freshSupabase';
import { loadHudDefinitions } from './hudDefinitions';
import { authError, type FakeSupabase } from './testing/fakeSupabase';

vi.mock('./supabase', () => import('../testing/supabaseStub').then((m) => m.supabaseModule));

let hosted: FakeSupabase;
const DEFAULT = { id: 'default', name: 'Default', format: '', card_game: '', table_size: '', stats: [] };
const store = (key: string, payload: unknown) => hosted.tables.user_viewer_prefs.push({ user_id: 'u1', key, payload, updated_at: 'then' });

beforeEach(() => {
  hosted = freshSupabase();
  hosted.signIn({ id: 'u1' });
});

it.each<[string, unknown, unknown, unknown[]]>([
  ['nothing stored', undefined, undefined, [{ ...DEFAULT, rows: [['vpip', 'pfr', 'hands']] }]],
  ['the layout’s stats as the default rows', undefined, { stats: [['3bet']] }, [{ ...DEFAULT, rows: [['3bet']] }]],
  [
    'stored definitions behind a default',
    [{ id: 'mtt', icon: 'x', rows: [['alias', 'vpip'], ['alias'], []] }],
    undefined,
    [
      { ...DEFAULT, rows: [['vpip', 'pfr', 'hands']] },
      { id: 'mtt', rows: [['vpip']] },
    ],
  ],
  [
    'a stored default kept as it is',
    [{ id: 'default', name: 'Mine', rows: [['vpip']] }],
    { stats: [['x']] },
    [{ id: 'default', name: 'Mine', rows: [['vpip']] }],
  ],
  ['a stored value that is not a list', { id: 'mtt' }, undefined, [{ ...DEFAULT, rows: [['vpip', 'pfr', 'hands']] }]],
  ['entries that are not definitions', [null, 'x', [1]], undefined, [{ ...DEFAULT, rows: [['vpip', 'pfr', 'hands']] }]],
])('%s', async (_, huds, layout, expected) => {
  if (huds !== undefined) store('track_huds', huds);
  if (layout !== undefined) store('track_hud_layout', layout);
  await expect(loadHudDefinitions()).resolves.toEqual({ ok: true, value: expected });
});

it('keeps a failed read of the definitions apart from nothing stored', async () => {
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  store('track_huds', [{ id: 'mtt', rows: [] }]);
  hosted.refuse['select:user_viewer_prefs'] = authError('timeout');
  await expect(loadHudDefinitions()).resolves.toMatchObject({ ok: false });
});

it('takes the built-in default row when only the layout cannot be read', async () => {
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  store('track_hud_layout', { stats: [['af']] });
  hosted.refuseIf = (op, detail) => {
    const key = (detail as { filters?: Array<[string, unknown]> })?.filters?.find(([k]) => k === 'key')?.[1];
    return op === 'select:user_viewer_prefs' && key === 'track_hud_layout' ? authError('timeout') : undefined;
  };
  await expect(loadHudDefinitions()).resolves.toEqual({ ok: true, value: [{ ...DEFAULT, rows: [['vpip', 'pfr', 'hands']] }] });
});
