// The dashboard's loads against a stubbed web service: exact requests, cancelled and late replies,
// silent reloads, failures and the scope that held data belongs to.
process.env.TZ = 'Europe/Paris';

import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { UNAVAILABLE } from '../../lib/errorText';
import { freshSupabase } from '../../testing/freshSupabase';
import { PlayerDashboard, type PlayerDashboardScope } from './PlayerDashboard';
import { RETRY_DELAYS_MS } from '../../lib/retry';

vi.mock('../../lib/supabase', () => import('../../testing/supabaseStub').then((m) => m.supabaseModule));

type Answer = { status?: number; body: unknown } | { text: string; status?: number } | 'reject';
let answer: (path: string) => Answer | Promise<Answer>;
const fetched: string[] = [];

const BASE = '?variant=CASH_NLHE&min_players=2&min_stack=0&site=Winamax%2CPMU&table_size=6';
const points = (won: number[], currency = 'USD') =>
  won.map((w, i) => ({
    hand_num: (i + 1) * 100,
    won: w,
    won_ev: w,
    won_without_showdown: w / 2,
    won_bb: w * 10,
    won_ev_bb: w * 10,
    won_without_showdown_bb: w * 5,
    currency,
  }));
const stakeRow = (stake: string, hands: number) => ({ stake, site: 'Winamax', game: 'No Ante', hands, won: hands / 100, won_bb: hands / 10, currency: 'USD' });

const byRoute =
  (routes: { chart?: unknown; stake?: unknown; stack?: unknown; session?: unknown }) =>
  (path: string): Answer => {
    if (path.startsWith('/api/hand-stats/chart')) return { body: routes.chart ?? [] };
    const group = /group_by=(\w+)/.exec(path)?.[1] as 'stake' | 'stack' | 'session';
    return { body: routes[group] ?? [] };
  };

beforeEach(() => {
  freshSupabase().signIn({ id: 'u1', email: 'player@example.org' });
  fetched.length = 0;
  answer = byRoute({});
  vi.stubGlobal(
    'fetch',
    vi.fn((path: string, init?: RequestInit) => {
      fetched.push(path);
      return new Promise<Response>((resolve, reject) => {
        const signal = init?.signal;
        signal?.addEventListener('abort', () => reject(new DOMException('The operation was aborted.', 'AbortError')));
        void Promise.resolve(answer(path)).then((a) => {
          if (signal?.aborted) return;
          if (a === 'reject') reject(new TypeError('[selvanite] GET /api/hand-stats: site unreachable'));
          else if ('text' in a) resolve(new Response(a.text, { status: a.status ?? 200 }));
          else resolve(new Response(JSON.stringify(a.body), { status: a.status ?? 200 }));
        });
      });
    }),
  );
});
afterEach(() => vi.unstubAllGlobals());

const cash: PlayerDashboardScope = {
  variant: 'CASH_NLHE',
  tableSizes: '6',
  sites: 'Winamax,PMU',
  timeRange: '1700000000-1700086400',
  epoch: 0,
  firstTab: 'stakes',
  tabKey: 'database_breakdown',
  periodKey: 'week',
};

function renderDashboard(scope: PlayerDashboardScope) {
  const totals: Array<number | null> = [];
  const view = render(<PlayerDashboard scope={scope} onTotal={(t) => totals.push(t)} />);
  return { totals, rerender: (next: PlayerDashboardScope) => view.rerender(<PlayerDashboard scope={next} onTotal={(t) => totals.push(t)} />) };
}

const rowLabels = () => screen.queryAllByTestId('node-label').map((e) => e.textContent);
const rowLabel = (text: string) => screen.getAllByTestId('node-label').find((e) => e.textContent === text)!;
const legendTitle = () => screen.queryByTestId('curve-title')?.textContent ?? null;

describe('the results dashboard', () => {
  it('asks for the curve and the three groupings with the exact queries, and reports the stake rows’ hands', async () => {
    answer = byRoute({ chart: points([1, 2]), stake: [stakeRow('NL50', 1500), stakeRow('NL10', 500)] });
    const { totals } = renderDashboard(cash);
    await waitFor(() => expect(totals).toEqual([2000]));
    expect(fetched).toEqual([
      `/api/hand-stats/chart${BASE}&time_ranges=1700000000-1700086400`,
      `/api/hand-stats/results${BASE}&time_ranges=1700000000-1700086400&group_by=stake`,
      `/api/hand-stats/results${BASE}&time_ranges=1700000000-1700086400&group_by=stack`,
      `/api/hand-stats/results${BASE}&time_ranges=1700000000-1700086400&group_by=session`,
    ]);
    expect(legendTitle()).toBe('All hands');
    expect(screen.queryByTestId('curve-opponent')).toBeNull();
    expect(screen.getByTestId('legend-won')).toHaveTextContent('Won+10.0');
    expect(rowLabels()).toEqual(['Summary', 'Micro', 'Small']);
  });

  it('with an opponent, counts only the hands against them, names them in the legend, and starts afresh for the next one', async () => {
    answer = byRoute({ chart: points([1, 2]), stake: [stakeRow('NL50', 100), stakeRow('NL100', 50)] });
    const against = { ...cash, sites: 'winamax', tableSizes: '6MAX', timeRange: '', periodKey: undefined, tabKey: 'opponent_breakdown' };
    const { totals, rerender } = renderDashboard({ ...against, opponent: { name: 'p 1', site: 'winamax', label: 'Fish & Chips' } });
    await waitFor(() => expect(totals).toEqual([150]));
    const base = (name: string) => `?variant=CASH_NLHE&min_players=2&min_stack=0&site=winamax&table_size=6MAX&opponent=${name}&opponent_site=winamax`;
    expect(fetched).toEqual([
      `/api/hand-stats/chart${base('p%201')}`,
      `/api/hand-stats/results${base('p%201')}&group_by=stake`,
      `/api/hand-stats/results${base('p%201')}&group_by=stack`,
      `/api/hand-stats/results${base('p%201')}&group_by=session`,
    ]);
    expect(screen.getByTestId('curve-opponent')).toHaveTextContent('Fish & Chips');
    expect(legendTitle()).toBe('All hands');

    fireEvent.click(screen.getByRole('button', { name: 'Expand all' }));
    fireEvent.click(rowLabel('NL50'));
    await waitFor(() => expect(totals).toHaveLength(2));
    expect(fetched.at(-4)).toBe(`/api/hand-stats/chart${base('p%201')}&bb_levels=0.5&stack_buckets=&game_types=`);

    // Another opponent: the pick goes, and the legend names them by name when they have no label.
    fetched.length = 0;
    rerender({ ...against, opponent: { name: 'Bob', site: 'winamax', label: '' } });
    await waitFor(() => expect(totals).toHaveLength(3));
    expect(fetched[0]).toBe(`/api/hand-stats/chart${base('Bob')}`);
    expect(screen.getByTestId('curve-opponent')).toHaveTextContent('Bob');
    expect(legendTitle()).toBe('All hands');
  });

  it('sends no sessions request in tournament mode and draws big blinds without a switch', async () => {
    answer = byRoute({ chart: points([1, 2]) });
    const { totals } = renderDashboard({ ...cash, variant: 'MTT_NLHE', sites: '', timeRange: '', firstTab: 'stacks', tabKey: 'database_breakdown_mtt' });
    await waitFor(() => expect(totals).toEqual([0]));
    expect(fetched.map((p) => p.split('?')[0] + (/group_by=\w+/.exec(p)?.[0] ?? ''))).toEqual([
      '/api/hand-stats/chart',
      '/api/hand-stats/resultsgroup_by=stake',
      '/api/hand-stats/resultsgroup_by=stack',
    ]);
    expect(fetched[0]).toBe('/api/hand-stats/chart?variant=MTT_NLHE&min_players=2&min_stack=0&site=&table_size=6');
    expect(screen.getByTestId('results-curve')).toHaveAttribute('data-unit', 'bb');
    expect(screen.queryByRole('button', { name: '$' })).toBeNull();
  });

  it('drops a reply that comes after the scope changed, and never shows the earlier scope’s rows', async () => {
    let releaseOld: () => void = () => undefined;
    answer = (path) =>
      path.includes('table_size=6')
        ? new Promise<Answer>((done) => (releaseOld = () => done(byRoute({ stake: [stakeRow('NL50', 100)] })(path))))
        : byRoute({ stake: [stakeRow('NL2', 7)] })(path);
    const { totals, rerender } = renderDashboard(cash);
    rerender({ ...cash, tableSizes: '9' });
    await waitFor(() => expect(totals).toEqual([7]));
    act(() => releaseOld());
    await act(async () => new Promise((done) => setTimeout(done, 20)));
    expect(rowLabels()).toEqual(['Summary', 'Micro']);
    expect(totals).toEqual([7]);
  });

  it('keeps what it holds through a failed silent reload, and a failure for another scope holds nothing and reports no count', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    answer = byRoute({
      chart: points([1, 2]),
      stake: [stakeRow('NL50', 100)],
      session: [{ session_start: 1700000000, session_end: 1700003600, stake: 'NL50', hands: 100 }],
    });
    const { totals, rerender } = renderDashboard(cash);
    await waitFor(() => expect(totals).toEqual([100]));

    // The refresh counter alone: silent, the failed replies leave the curve and stake rows, sessions empty.
    answer = () => ({ status: 503, body: { detail: 'busy' } });
    rerender({ ...cash, epoch: 1, timeRange: '1700000060-1700086460' });
    expect(screen.queryByTestId('curve-loading')).toBeNull();
    await waitFor(() => expect(totals).toEqual([100, 100]));
    expect(legendTitle()).toBe('All hands');
    expect(rowLabels()).toEqual(['Summary', 'Small']);

    // Another site list: the spinner, then nothing of the old scope, and the failure rather than a
    // count of 0: nothing was read for this scope.
    rerender({ ...cash, epoch: 1, sites: 'Winamax' });
    expect(screen.getByTestId('curve-loading')).toBeInTheDocument();
    await waitFor(() => expect(totals).toEqual([100, 100, null]));
    expect(legendTitle()).toBeNull();
    // What a failing service says of its failure is not the player's.
    expect(screen.getByTestId('dashboard-error')).toHaveTextContent('Data temporarily unavailable — try again in a minute.');
    expect(screen.queryByText('No hands')).toBeNull();
  });

  it.each([
    { name: 'a failed transport call', down: (): Answer => 'reject', text: UNAVAILABLE },
    { name: 'a refused reply', down: (): Answer => ({ status: 502, text: '<html>Bad Gateway</html>' }), text: UNAVAILABLE },
  ])('after $name on the first load reports no count, and loads again by itself until the service answers', async ({ down, text }) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'], shouldAdvanceTime: true });
    try {
      answer = down;
      const { totals } = renderDashboard(cash);
      expect(await screen.findByTestId('dashboard-error')).toHaveTextContent(text);
      await waitFor(() => expect(totals).toEqual([null]));
      expect(screen.getByRole('button', { name: 'Try again' })).toBeInTheDocument();

      // Still down at the next try: the failure stays in view throughout, and the wait grows.
      const asked = fetched.length;
      await act(async () => vi.advanceTimersByTimeAsync(RETRY_DELAYS_MS[0]));
      await waitFor(() => expect(totals).toEqual([null, null]));
      expect(fetched.length).toBe(asked * 2);
      expect(screen.queryByTestId('curve-loading')).toBeNull();
      await act(async () => vi.advanceTimersByTimeAsync(RETRY_DELAYS_MS[0]));
      expect(fetched.length).toBe(asked * 2);

      // The service answers again: the next try shows its results, no click needed.
      answer = byRoute({ chart: points([1, 2]), stake: [stakeRow('NL50', 100)] });
      await act(async () => vi.advanceTimersByTimeAsync(RETRY_DELAYS_MS[1] - RETRY_DELAYS_MS[0]));
      await waitFor(() => expect(totals).toEqual([null, null, 100]));
      expect(screen.queryByTestId('dashboard-error')).toBeNull();
      expect(legendTitle()).toBe('All hands');
    } finally {
      vi.useRealTimers();
    }
  });

  it('tries again at once, with the spinner, when the player asks', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    answer = () => 'reject';
    const { totals } = renderDashboard(cash);
    await screen.findByTestId('dashboard-error');
    const waiting: Array<() => void> = [];
    answer = (path) => new Promise<Answer>((done) => waiting.push(() => done(byRoute({ stake: [stakeRow('NL50', 7)] })(path))));
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(screen.getByTestId('curve-loading')).toBeInTheDocument();
    await waitFor(() => expect(waiting).toHaveLength(4));
    act(() => waiting.splice(0).forEach((release) => release()));
    await waitFor(() => expect(totals).toEqual([null, 7]));
  });

  it('limits the curve to a picked row and back, and forgets the pick on a new variant', async () => {
    answer = byRoute({ chart: points([1, 2]), stake: [stakeRow('NL50', 100), stakeRow('NL100', 50)] });
    const { totals, rerender } = renderDashboard(cash);
    await waitFor(() => expect(totals).toHaveLength(1));
    fireEvent.click(screen.getByRole('button', { name: 'Expand all' }));
    fireEvent.click(rowLabel('NL50'));
    await waitFor(() => expect(totals).toHaveLength(2));
    expect(fetched.at(-4)).toBe(`/api/hand-stats/chart${BASE}&bb_levels=0.5&stack_buckets=&game_types=&time_ranges=1700000000-1700086400`);
    expect(legendTitle()).toBe('NL50');
    expect(rowLabel('NL50')).toHaveAttribute('data-picked', 'true');

    fireEvent.click(rowLabel('Summary'));
    await waitFor(() => expect(totals).toHaveLength(3));
    expect(fetched.at(-4)).toBe(`/api/hand-stats/chart${BASE}&time_ranges=1700000000-1700086400`);

    fireEvent.click(rowLabel('NL50'));
    await waitFor(() => expect(totals).toHaveLength(4));
    rerender({ ...cash, variant: 'CASH_PLO' });
    await waitFor(() => expect(totals).toHaveLength(5));
    expect(fetched.at(-4)).toMatch(/^\/api\/hand-stats\/chart\?variant=CASH_PLO&[^&]+&[^&]+&[^&]+&table_size=6&time_ranges=/);
    expect(legendTitle()).toBe('All hands');
  });

  it('brings the curve back in money after a loud load, and keeps big blinds through a silent one', async () => {
    answer = byRoute({ chart: points([1, 2]) });
    const { totals, rerender } = renderDashboard(cash);
    await waitFor(() => expect(totals).toHaveLength(1));
    fireEvent.click(screen.getByRole('button', { name: 'bb' }));
    expect(screen.getByTestId('results-curve')).toHaveAttribute('data-unit', 'bb');
    fireEvent.click(screen.getByTestId('legend-won_ev'));
    expect(screen.getByTestId('legend-won_ev')).toHaveAttribute('aria-pressed', 'false');

    rerender({ ...cash, epoch: 1 });
    await waitFor(() => expect(totals).toHaveLength(2));
    expect(screen.getByTestId('results-curve')).toHaveAttribute('data-unit', 'bb');
    expect(screen.getByTestId('legend-won_ev')).toHaveAttribute('aria-pressed', 'false');

    rerender({ ...cash, epoch: 1, periodKey: 'month', timeRange: '1690000000-1700086400' });
    await waitFor(() => expect(totals).toHaveLength(3));
    expect(screen.getByTestId('results-curve')).toHaveAttribute('data-unit', 'money');
    expect(screen.getByTestId('legend-won_ev')).toHaveAttribute('aria-pressed', 'true');
  });

  it.each([
    { name: 'a failed transport call', reply: 'reject' as const, text: UNAVAILABLE },
    { name: 'a reply that is not JSON', reply: { text: '<html>' }, text: UNAVAILABLE },
  ])('shows the error text for $name and logs it', async ({ reply, text }) => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    answer = (path) => (path.includes('chart') ? reply : { body: [] });
    renderDashboard(cash);
    expect(await screen.findByTestId('dashboard-error')).toHaveTextContent(text);
    expect(screen.queryByTestId('table-card')).toBeNull();
    expect(logged.mock.calls.some((c) => String(c[0]).startsWith('[PlayerDashboard]'))).toBe(true);
  });

  it('hides the table card during the first load and dims it while a picked row loads', async () => {
    const waiting: Array<() => void> = [];
    answer = (path) => new Promise<Answer>((done) => waiting.push(() => done(byRoute({ stake: [stakeRow('NL50', 1)] })(path))));
    const { totals } = renderDashboard(cash);
    expect(screen.queryByTestId('table-card')).toBeNull();
    await waitFor(() => expect(waiting).toHaveLength(4));
    act(() => waiting.splice(0).forEach((release) => release()));
    await waitFor(() => expect(totals).toHaveLength(1));
    fireEvent.click(screen.getByRole('button', { name: 'Expand all' }));
    fireEvent.click(rowLabel('NL50'));
    const card = screen.getByTestId('table-card');
    expect(card).toHaveStyle({ opacity: '0.45' });
    expect(within(card).getByText('Summary')).toBeInTheDocument();
    expect(screen.getByTestId('curve-loading')).toBeInTheDocument();
  });

  it('keeps each breakdown table’s sort and open rows while another table is shown', async () => {
    const session = (start: number, hands: number) => ({ ...stakeRow('NL50', hands), session_start: start, session_end: start + 3600 });
    answer = byRoute({
      stake: [stakeRow('NL10', 500), stakeRow('NL50', 1500)],
      session: [session(1700000000, 300), session(1700010000, 100)],
    });
    const { totals } = renderDashboard(cash);
    await waitFor(() => expect(totals).toHaveLength(1));
    const show = (tab: string) => {
      fireEvent.click(screen.getByRole('button', { name: 'Breakdown' }));
      fireEvent.click(screen.getByRole('menuitem', { name: tab }));
    };
    const sortState = () => screen.getByTestId('sort-hands').getAttribute('aria-sort');
    fireEvent.click(screen.getByRole('button', { name: 'Expand all' }));
    fireEvent.click(screen.getByTestId('sort-hands'));
    fireEvent.click(screen.getByTestId('sort-hands'));
    const stakes = rowLabels();
    expect(sortState()).toBe('descending');
    expect(stakes.indexOf('NL50')).toBeLessThan(stakes.indexOf('NL10'));

    show('Sessions');
    expect(sortState()).toBe('none');

    show('Stakes');
    expect(sortState()).toBe('descending');
    expect(rowLabels()).toEqual(stakes);
  });
});
