// The Hearth page and the goal watcher against the in-memory hosted service and a stubbed web service.
process.env.TZ = 'Europe/Paris';

import { act, fireEvent, render, renderHook, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../lib/testing/fakeBridge';
import { authError, type FakeSupabase } from '../../lib/testing/fakeSupabase';
import { freshSupabase } from '../../testing/freshSupabase';
import HearthPage from './HearthPage';
import { RESULTS_BASE } from '../../lib/goals/sessions';
import { useGoalWatcher } from '../../lib/goals/useGoalWatcher';

vi.mock('../../lib/supabase', () => import('../../testing/supabaseStub').then((m) => m.supabaseModule));

let hosted: FakeSupabase;
let bridge: FakeBridge;
let answer: (path: string) => Promise<Response>;
const fetched: string[] = [];

const NOW = new Date('2025-03-31T15:00:00');
const seconds = (local: string) => new Date(local).getTime() / 1000;
const row = (local: string, hands: number, minutes = 60) => ({ session_start: seconds(local), session_end: seconds(local) + minutes * 60, hands });
const json = (value: unknown, status = 200) => Promise.resolve(new Response(JSON.stringify(value), { status }));
const stored = () => hosted.tables.hearthlog_settings;
const upserts = () => hosted.requests.filter((r) => r.op === 'upsert:hearthlog_settings');

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW);
  hosted = freshSupabase();
  hosted.signIn({ id: 'u1', email: 'player@example.org' });
  bridge = installFakeBridge(window, { answers: { notify: { ok: null }, 'plugin:window|is_maximized': { ok: false } } });
  fetched.length = 0;
  answer = () => json([]);
  vi.stubGlobal(
    'fetch',
    vi.fn((path: string) => {
      fetched.push(path);
      return answer(path);
    }),
  );
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const renderPage = (epoch = 0) =>
  render(<HearthPage epoch={epoch} rooms={[]} onRooms={() => undefined} period={{ kind: 'all' }} onPeriod={() => undefined} noHands={null} />);

describe('the Hearth page', () => {
  it('shows the figures of the served sessions under the stored settings and writes them back normalised', async () => {
    hosted.tables.hearthlog_settings = [{ user_id: 'u1', payload: { daily_goal_hands: 1000, hearth_schedule: [true] } }];
    answer = () => json([row('2025-03-31T09:00', 700), row('2025-03-31T11:00', 500), row('2025-03-28T10:00', 1000), 'bad', { session_start: 0 }]);
    renderPage();
    expect(await screen.findByTestId('today-hands')).toHaveTextContent('1,200');
    expect(fetched).toEqual([`${RESULTS_BASE}&sessions=5000`]);
    expect(screen.getByTestId('daily-ring')).toHaveAttribute('data-percent', '100');
    expect(screen.getByTestId('streak')).toHaveTextContent('2 days in a row');
    expect(screen.getByTestId('record-Best day')).toHaveTextContent('1,200 hands');
    expect(screen.getByTestId('record-Best day')).toHaveAttribute('data-current', 'true');
    expect(screen.getByTestId('hearth-online')).toHaveTextContent('Online');
    await waitFor(() => expect(stored()[0].payload).toMatchObject({ daily_goal_hands: 1000, hearth_schedule: [true, true, true, true, true, false, false] }));
  });

  it.each([
    { currencies: ['EUR', 'EUR'], shown: '€' },
    { currencies: ['gbp', undefined], shown: '£' },
    { currencies: [undefined, undefined], shown: '$' },
    { currencies: ['EUR', 'USD'], shown: '$' },
  ])('shows the theoretical winnings in the currency of results in $currencies', async ({ currencies, shown }) => {
    answer = () => json(currencies.map((currency, i) => ({ ...row(`2025-03-31T0${i + 8}:00`, 100), currency })));
    renderPage();
    const card = await screen.findByTestId('winnings-card');
    expect(card).toHaveTextContent(`Today: +${shown}10.00`);
    expect(card.textContent.replace(/[^$€£]/g, '')).toBe(shown.repeat(3));
  });

  it('shows only the sync card when nobody is signed in, and writes nothing', async () => {
    hosted.signOutNow();
    renderPage();
    expect(await screen.findByText('Hearthlog requires DB sync')).toBeInTheDocument();
    expect(screen.queryByTestId('goal-tracker')).toBeNull();
    expect(upserts()).toEqual([]);
  });

  it('after a failed read shows the defaults and writes nothing until the player saves', async () => {
    hosted.tables.hearthlog_settings = [{ user_id: 'u1', payload: { daily_goal_hands: 4321 } }];
    // The reachability check selects too; only the settings read fails.
    let reads = 0;
    hosted.refuseIf = (op) => (op === 'select:hearthlog_settings' && ++reads === 1 ? authError('timeout', 'PostgrestError') : undefined);
    renderPage();
    expect(await screen.findByTestId('today-hands')).toHaveTextContent('0');
    expect(screen.getByText('/ 2,000')).toBeInTheDocument();
    await act(async () => undefined);
    expect(upserts()).toEqual([]);
    expect(stored()[0].payload).toEqual({ daily_goal_hands: 4321 });

    // Plain selectors: role and label queries crawl the whole tracker and are slow on a loaded machine.
    fireEvent.click(document.querySelector('button[aria-label="Settings"]')!);
    fireEvent.change(await waitFor(() => document.querySelector('input[aria-label="Daily goal (hands)"]')!), { target: { value: '3000' } });
    fireEvent.click(screen.getByText('Save'));
    await waitFor(() => expect(stored()[0].payload).toMatchObject({ daily_goal_hands: 3000 }));
    expect(screen.getByText('/ 3,000')).toBeInTheDocument();
  }, 60_000);

  it('drops a settings load that answers after another player signed in', async () => {
    hosted.tables.hearthlog_settings = [
      { user_id: 'u1', payload: { daily_goal_hands: 1111 } },
      { user_id: 'u2', payload: { daily_goal_hands: 2222 } },
    ];
    let release: () => void = () => undefined;
    const held = new Promise<void>((resolve) => (release = resolve));
    let first = true;
    hosted.before = (op) => {
      if (op === 'select:hearthlog_settings' && first) {
        first = false;
        return held;
      }
    };
    renderPage();
    await waitFor(() => expect(hosted.requests.some((r) => r.op === 'select:hearthlog_settings')).toBe(true));
    await act(async () => hosted.signIn({ id: 'u2', email: 'other@example.org' }));
    await act(async () => release());
    expect(await screen.findByText('/ 2,222')).toBeInTheDocument();
    await act(async () => undefined);
    expect(stored().find((r) => r.user_id === 'u2')!.payload).toMatchObject({ daily_goal_hands: 2222 });
    expect(stored().find((r) => r.user_id === 'u1')!.payload).toEqual({ daily_goal_hands: 1111 });
  });

  it('keeps the latest epoch’s sessions when an older reply comes late, and keeps them on a failed fetch', async () => {
    let releaseOld: () => void = () => undefined;
    answer = () =>
      new Promise((resolve) => {
        releaseOld = () => resolve(new Response(JSON.stringify([row('2025-03-31T09:00', 111)])));
      });
    const page = renderPage(0);
    answer = () => json([row('2025-03-31T09:00', 222)]);
    page.rerender(<HearthPage epoch={1} rooms={[]} onRooms={() => undefined} period={{ kind: 'all' }} onPeriod={() => undefined} noHands={null} />);
    expect(await screen.findByTestId('today-hands')).toHaveTextContent('222');
    await act(async () => releaseOld());
    expect(screen.getByTestId('today-hands')).toHaveTextContent('222');

    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    answer = () => Promise.resolve(new Response('<html>', { status: 200 }));
    page.rerender(<HearthPage epoch={2} rooms={[]} onRooms={() => undefined} period={{ kind: 'all' }} onPeriod={() => undefined} noHands={null} />);
    await waitFor(() => expect(errors).toHaveBeenCalledWith('[selvanite] hearth sessions', expect.anything()));
    expect(screen.getByTestId('today-hands')).toHaveTextContent('222');
  });

  it("names each calendar day, and shows the day under the pointer in the calendar's one tooltip", async () => {
    answer = () => json([row('2025-03-31T09:00', 700, 90), row('2025-03-28T10:00', 1000)]);
    renderPage();
    await screen.findByTestId('calendar');
    // From 1 December to today, the 31st of March.
    expect(screen.getAllByTestId('calendar-day')).toHaveLength(31 + 31 + 28 + 31);
    const day = (date: string) => document.querySelector<HTMLElement>(`[data-date="${date}"]`)!;
    expect(['2025-03-31', '2025-03-30', '2025-03-28'].map((date) => day(date).getAttribute('aria-label'))).toEqual([
      '2025-03-31: 700 hands, 1.5h',
      '2025-03-30: 0 hands, 0.0h (OFF)',
      '2025-03-28: 1000 hands, 1.0h',
    ]);
    const tooltip = () => document.querySelector('[role=tooltip]');
    fireEvent.mouseOver(day('2025-03-31'));
    await waitFor(() => expect(tooltip()).toHaveTextContent('2025-03-31: 700 hands, 1.5h'));
    fireEvent.mouseOver(day('2025-03-28'));
    await waitFor(() => expect(tooltip()).toHaveTextContent('2025-03-28: 1000 hands, 1.0h'));
    fireEvent.mouseLeave(day('2025-03-28').parentElement!.parentElement!.parentElement!);
    await waitFor(() => expect(tooltip()).toBeNull());
  });

  it('draws at most 100 blocks for a huge goal, and opens nothing from a calendar day', async () => {
    hosted.tables.hearthlog_settings = [{ user_id: 'u1', payload: { daily_goal_hands: 1e9, micro_goal_size: { type: 'hands', value: 0 } } }];
    renderPage();
    await screen.findByTestId('daily-blocks');
    expect(screen.getByTestId('daily-blocks').querySelectorAll('[data-filled]')).toHaveLength(100);
    const day = screen.getAllByTestId('calendar-day').at(-1)!;
    fireEvent.click(day);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('the goal watcher', () => {
  const watch = () => renderHook(({ hands }: { hands: number | null }) => useGoalWatcher(hands), { initialProps: { hands: null as number | null } });
  const notices = () => bridge.callsOf('notify').map((c) => (c.args as { body: string }).body);

  it.each([
    [1500, 'Daily goal ✓ · 2,000 hands'],
    [2400, 'Record day · 2,600 hands'],
  ])('with a best earlier day of %d, 1,900 then 2,600 hands raise one notice', async (best, text) => {
    answer = () => json([row('2025-03-20T10:00', best), row('2025-03-31T09:00', 1900)]);
    const hook = watch();
    expect(hook.result.current).toBeNull();
    hook.rerender({ hands: 1900 });
    await waitFor(() => expect(hook.result.current).toBe(2000));
    await act(async () => undefined);
    expect(notices()).toEqual([]);
    hook.rerender({ hands: 2600 });
    await waitFor(() => expect(notices()).toEqual([text]));
    expect(fetched).toEqual([`${RESULTS_BASE}&sessions=5000`]);
  });

  it('keeps its last good settings when a later read fails', async () => {
    hosted.tables.hearthlog_settings = [{ user_id: 'u1', payload: { daily_goal_hands: 3000 } }];
    const hook = watch();
    hook.rerender({ hands: 100 });
    await waitFor(() => expect(hook.result.current).toBe(3000));
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    hosted.refuse['select:hearthlog_settings'] = authError('down', 'PostgrestError');
    hook.rerender({ hands: 200 });
    await waitFor(() => expect(errors).toHaveBeenCalledWith('[selvanite] hearth settings', expect.anything()));
    expect(hook.result.current).toBe(3000);
  });
});
