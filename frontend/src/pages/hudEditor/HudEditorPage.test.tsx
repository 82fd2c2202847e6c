import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../lib/testing/fakeBridge';
import { authError, type FakeSupabase } from '../../lib/testing/fakeSupabase';
import { freshSupabase } from '../../testing/freshSupabase';
import HudEditorPage from './HudEditorPage';

vi.mock('../../lib/supabase', () => import('../../testing/supabaseStub').then((m) => m.supabaseModule));

let hosted: FakeSupabase;
let bridge: FakeBridge;
let paths: string[];

const NODES = { nodes: { '': { R: 1, C: 1, F: 1, B: 1 }, R: { F: 1, C: 1, R: 1 } }, stats: ['vpip', 'pfr', 'af', 'hands'] };
const PREVIEW = { opponent: { name: 'Sample', opp: 'sample', site: 'winamax', hands: 300, stats: { vpip: [31, 93, 300] } }, reference: { vpip: 0.25 } };
const stored = (key: string) => hosted.tables.user_viewer_prefs.find((r) => r.key === key)?.payload;

beforeEach(() => {
  hosted = freshSupabase();
  hosted.signIn({ id: 'u1' });
  bridge = installFakeBridge(window, { answers: { hud_defs: { ok: null } } });
  paths = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: string) => {
      paths.push(input);
      const body = input.startsWith('/api/stats/hud/nodes') ? NODES : input.startsWith('/api/stats/hud/preview') ? PREVIEW : {};
      return new Response(JSON.stringify(body), { status: 200 });
    }),
  );
});

describe('the HUD editor', () => {
  it('shows the default for Cash · NLHE · All and stores the first edit as a definition of that scope', async () => {
    const user = userEvent.setup();
    render(<HudEditorPage />);
    const rows = await screen.findByTestId('panel-rows');
    expect(screen.queryByText('Delete HUD')).toBeNull();
    await waitFor(() => expect(within(rows).getByText('31')).toBeInTheDocument());
    expect(paths).toContain('/api/stats/hud/nodes?format=Cash&card_game=NLHE&table_size=');
    expect(paths).toContain('/api/stats/hud/preview?format=Cash&card_game=NLHE&table_size=');

    await user.click(within(rows).getByText('PFR'));
    expect(screen.getByTestId('inspector')).toBeInTheDocument();
    await user.click(within(screen.getByTestId('inspector')).getByText('Remove'));

    await waitFor(() => expect(bridge.callsOf('hud_defs')).toHaveLength(1));
    const [sent] = bridge.callsOf('hud_defs').map((c) => (c.args as { huds: Array<Record<string, unknown>> }).huds);
    expect(sent).toHaveLength(2);
    expect(sent[0]).toMatchObject({ id: 'default', rows: [['vpip', 'pfr', 'hands']] });
    expect(sent[1]).toMatchObject({ name: 'Cash · NLHE · All', format: 'Cash', card_game: 'NLHE', table_size: '', rows: [['vpip', 'hands']] });
    expect(sent[1].id).toMatch(/^[0-9a-f-]{36}$/);
    await waitFor(() => expect(stored('track_huds')).toEqual(sent));
    expect(await screen.findByText('Delete HUD')).toBeInTheDocument();
  });

  it('stores nothing while the player’s HUDs cannot be read, and offers to read them again', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    hosted.refuse['select:user_viewer_prefs'] = authError('timeout');
    render(<HudEditorPage />);
    const retry = await screen.findByText('Try again');
    expect(screen.queryByTestId('panel-rows')).toBeNull();
    expect(error).toHaveBeenCalledWith('[selvanite] HUDs not read', expect.anything());
    hosted.refuse['select:user_viewer_prefs'] = undefined;
    fireEvent.click(retry);
    expect(await screen.findByTestId('panel-rows')).toBeInTheDocument();
    expect(bridge.callsOf('hud_defs')).toEqual([]);
    expect(stored('track_huds')).toBeUndefined();
  });

  it('builds a line action by action and adds the composed cell', async () => {
    const user = userEvent.setup();
    render(<HudEditorPage />);
    const rows = await screen.findByTestId('panel-rows');
    await user.click(within(rows).getAllByLabelText('Add')[0]);
    await user.click(await screen.findByText('Stat'));
    const card = await screen.findByTestId('new-stat');
    const frontier = within(card).getByTestId('frontier');
    expect(
      within(frontier)
        .getAllByRole('button')
        .map((b) => b.textContent),
    ).toEqual(['Open', 'Limp', 'Fold']);
    expect(within(card).getByText('Add to HUD')).toBeDisabled();
    await user.click(within(frontier).getByText('Open'));
    await user.click(within(within(card).getByTestId('conditions')).getAllByText('BTN')[0]);
    expect(within(card).getByText('Open raise · BTN')).toBeInTheDocument();
    await user.click(within(card).getByText('Add to HUD'));
    await waitFor(() => expect(bridge.callsOf('hud_defs')).toHaveLength(1));
    const huds = (bridge.callsOf('hud_defs')[0].args as { huds: Array<Record<string, unknown>> }).huds;
    expect(huds[1]).toMatchObject({ rows: [['vpip', 'pfr', 'hands', 'R@pos:BTN']], stats: [{ seq: 'R@pos:BTN', label: 'Open raise · BTN' }] });
    await waitFor(() => expect(paths.at(-1)).toBe('/api/stats/hud/preview?format=Cash&card_game=NLHE&table_size=&line=R%40pos%3ABTN'));
  });
});
