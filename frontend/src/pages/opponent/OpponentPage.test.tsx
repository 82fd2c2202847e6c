import { act, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../lib/testing/fakeBridge';
import { freshSupabase } from '../../testing/freshSupabase';
import { OpponentPage, PageErrorBoundary } from './OpponentPage';

vi.mock('../../lib/supabase', () => import('../../testing/supabaseStub').then((m) => m.supabaseModule));
vi.mock('../../ui/opponentStats/OpponentResults', () => ({
  OpponentResults: ({ opponent }: { opponent: { name: string } }) => {
    if (opponent.name === 'boom') throw new Error('drawing failed');
    return <div>results of {opponent.name}</div>;
  },
}));

let bridge: FakeBridge;
let paths: string[];
let replies: Record<string, () => Response>;

const json =
  (value: unknown, status = 200) =>
  () =>
    new Response(JSON.stringify(value), { status });
const MATRIX = {
  families: {
    UNOPENED: [{ matchup: 'CO', fold_cnt: 70, call_cnt: 0, raise_cnt: 30, total_cnt: 100 }],
    VS_OPEN: [{ matchup: 'BTN_vs_CO', fold_cnt: 50, call_cnt: 25, raise_cnt: 25, total_cnt: 100 }],
    VS_3BET: [{ matchup: 'CO_vs_BTN', fold_cnt: 1, call_cnt: 1, raise_cnt: 1, total_cnt: 3 }],
  },
};
const TARGET = {
  name: 'p 1',
  label: 'Anonymous',
  site: 'winamax',
  size: '6MAX',
  stat: '3-bet 8 · 4/50',
  spot: { scenario: 'VS_OPEN', action: 'raise' },
  scale: { k: 4, n: 50, ref: 0.07 },
};

beforeEach(() => {
  freshSupabase();
  bridge = installFakeBridge(window, { answers: { opponent_target: { ok: TARGET } } });
  paths = [];
  replies = {};
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: string) => {
      paths.push(input);
      const reply = Object.entries(replies).find(([prefix]) => input.startsWith(prefix));
      return reply ? reply[1]() : new Response('{}', { status: 200 });
    }),
  );
});

const show = () =>
  render(
    <PageErrorBoundary>
      <OpponentPage />
    </PageErrorBoundary>,
  );

describe('the opponent page', () => {
  it.each<[string, unknown, string]>([
    ['a null target', { ok: null }, 'No opponent'],
    ['a failed call', { error: 'no window' }, 'no window'],
  ])('shows %s in red', async (_, answer, text) => {
    bridge.answer('opponent_target', answer as never);
    show();
    expect(await screen.findByText(text)).toBeInTheDocument();
  });

  it('shows the head, the scale and the preflop matrix of the target, asking the exact routes', async () => {
    replies['/api/stats/hud/scale'] = json({ blue: 0.04, red: 1.5 });
    replies['/api/stats/user-hands/opponents/preflop-matrix'] = json(MATRIX);
    const { container } = show();
    expect(await screen.findByText('3-bet 8 · 4/50')).toBeInTheDocument();
    expect(screen.getByText('· winamax')).toBeInTheDocument();
    await waitFor(() => expect(container.querySelector('[data-cell="BTN_vs_CO"]')?.textContent).toBe('50/25/25'));
    expect(paths).toEqual([
      '/api/stats/hud/scale?ref=0.07&n=50',
      '/api/stats/user-hands/opponents/preflop-matrix?opponent=p+1&opponent_site=winamax&variant=CASH_NLHE&table_size=6MAX&pool=0',
    ]);
    expect(container.querySelector('[data-cell="CO_vs_CO"]')?.textContent).toBe('30');
    expect(container.querySelector('[data-cell="BB_vs_BB"]')?.textContent).toBe('n/a');
    expect(container.querySelector('[data-testid=preflop-matrix]')?.getAttribute('data-locked')).toBe('lower');
    // A bound outside 0..1 is no bound: only the blue one is drawn.
    await waitFor(() => expect(container.querySelector('.stat-scale-lo-label')?.textContent).toBe('≤ 4'));
    expect(container.querySelector('.stat-scale-hi-label')).toBeNull();
  });

  it('shows the matrix’s failure as the service’s text, and the scale’s on the console only', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    replies['/api/stats/hud/scale'] = () => new Response('<html>', { status: 200 });
    replies['/api/stats/user-hands/opponents/preflop-matrix'] = json({ detail: 'Unknown opponent' }, 404);
    show();
    expect(await screen.findByText('Unknown opponent')).toBeInTheDocument();
    await waitFor(() => expect(error).toHaveBeenCalledWith('[selvanite] stat scale not read', expect.anything()));
    expect(error).toHaveBeenCalledWith('[OpponentPreflopMatrix] load failed:', expect.anything());
  });

  it.each([
    ['a server failure, whatever its detail', () => json({ detail: 'Unknown opponent' }, 503)],
    ['a success without families', () => json({ rows: [] })],
  ])('shows the calm text for %s', async (_, reply) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    replies['/api/stats/user-hands/opponents/preflop-matrix'] = reply();
    show();
    expect(await screen.findByText('Data temporarily unavailable — try again in a minute.')).toBeInTheDocument();
    expect(screen.queryByText('Unknown opponent')).toBeNull();
    expect(screen.queryByText(/families/)).toBeNull();
  });

  it('takes each "opponent" event as the new target, and draws again after a target that failed', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    show();
    await screen.findByText('3-bet 8 · 4/50');
    act(() => bridge.emit('opponent', { name: 'boom', label: 'Boom', site: 's', size: 'HU', stat: '9 hands', results: true }));
    expect(await screen.findByText('drawing failed')).toBeInTheDocument();
    act(() => bridge.emit('opponent', { name: 'Ann', label: 'Ann', site: 's', size: 'HU', stat: '12 hands', results: true, postflop: {} }));
    expect(await screen.findByText('results of Ann')).toBeInTheDocument();
    expect(screen.getByText('12 hands')).toBeInTheDocument();
  });
});
