import { act, render, renderHook, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { freshSupabase } from '../testing/freshSupabase';
import { useGridColumnSettings, useGtoToggle, WRITE_DELAY_MS } from './gridSettings';
import { authError, type FakeSupabase } from './testing/fakeSupabase';

vi.mock('./supabase', () => import('../testing/supabaseStub').then((m) => m.supabaseModule));

let hosted: FakeSupabase;
const USER = { id: 'u1', email: 'p@example.org' };
const grid = (grid_key: string, column_ids: string[] | null, user_id = USER.id) => ({ user_id, grid_key, column_ids, updated_at: 'then' });
const writes = () => hosted.requests.filter((r) => r.op === 'upsert:user_grid_settings').map((r) => r.detail as Record<string, unknown>);
// The stored values are read once the window's first frame is drawn (within two frames of 16 ms).
const settle = () =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(2 * 16);
  });

beforeEach(() => {
  vi.useFakeTimers();
  hosted = freshSupabase();
  hosted.signIn(USER);
});
afterEach(() => {
  vi.useRealTimers();
});

describe('useGtoToggle', () => {
  it.each<[string, string[] | null | undefined, boolean, boolean]>([
    ['on', ['__gto_true__'], false, true],
    ['off', ['__gto_false__'], true, false],
    ['any other list as on', ['anything'], false, true],
    ['an empty list as the default', [], true, true],
    ['a null list as the default', null, false, false],
    ['no row as the default', undefined, true, true],
  ])('reads %s', async (_, stored, fallback, shown) => {
    if (stored !== undefined) hosted.tables.user_grid_settings.push(grid('track_hud', stored));
    const { result } = renderHook(() => useGtoToggle('track_hud', fallback));
    expect(result.current[0]).toBe(fallback);
    await settle();
    expect(result.current[0]).toBe(shown);
  });

  it('writes once, 800 ms after the last of several changes, with the last value', async () => {
    const { result } = renderHook(() => useGtoToggle('track_hud'));
    await settle();
    act(() => result.current[1](false));
    await act(() => vi.advanceTimersByTimeAsync(500));
    act(() => result.current[1](true));
    act(() => result.current[1](false));
    expect(result.current[0]).toBe(false);
    await act(() => vi.advanceTimersByTimeAsync(WRITE_DELAY_MS - 1));
    expect(writes()).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(writes()).toEqual([{ user_id: 'u1', grid_key: 'track_hud', column_ids: ['__gto_false__'], updated_at: expect.any(String) }]);
  });

  it('flips from the latest value, however quickly the changes come', async () => {
    const { result } = renderHook(() => useGtoToggle('track_hud', true));
    await settle();
    act(() => {
      result.current[1]((on) => !on);
      result.current[1]((on) => !on);
      result.current[1]((on) => !on);
    });
    expect(result.current[0]).toBe(false);
  });

  it('after a failed read shows the default and writes nothing of its own', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    hosted.tables.user_grid_settings.push(grid('track_hud', ['__gto_false__']));
    hosted.refuse['select:user_grid_settings'] = authError('timeout');
    const { result } = renderHook(() => useGtoToggle('track_hud', true));
    await settle();
    await act(() => vi.advanceTimersByTimeAsync(5 * WRITE_DELAY_MS));
    expect(result.current[0]).toBe(true);
    expect(writes()).toEqual([]);
    expect(hosted.tables.user_grid_settings[0].column_ids).toEqual(['__gto_false__']);
    expect(error).toHaveBeenCalledWith('[useGridColumnSettings] Lecture groupee echouee:', 'timeout');
  });

  it('keeps a change made while its read is still running', async () => {
    hosted.tables.user_grid_settings.push(grid('track_hud', ['__gto_true__']));
    let finishRead: () => void = () => undefined;
    hosted.before = (op) => (op === 'select:user_grid_settings' ? new Promise<void>((resolve) => (finishRead = resolve)) : undefined);
    const { result } = renderHook(() => useGtoToggle('track_hud', true));
    await settle();
    act(() => result.current[1](false));
    await act(async () => finishRead());
    await settle();
    expect(result.current[0]).toBe(false);
  });

  it('shares one read among every holder and follows a user change', async () => {
    hosted.tables.user_grid_settings.push(grid('a', ['__gto_false__']), grid('a', ['__gto_true__'], 'u2'));
    const first = renderHook(() => useGtoToggle('a', true));
    const second = renderHook(() => useGtoToggle('a', true));
    await settle();
    expect([first.result.current[0], second.result.current[0]]).toEqual([false, false]);
    expect(hosted.requests.filter((r) => r.op === 'select:user_grid_settings')).toHaveLength(1);
    await act(async () => hosted.signIn({ id: 'u2' }));
    await settle();
    expect([first.result.current[0], second.result.current[0]]).toEqual([true, true]);
  });

  it('shows a value set by another holder to a holder that mounts later', async () => {
    const first = renderHook(() => useGtoToggle('database_hands_marked', false));
    await settle();
    act(() => first.result.current[1](true));
    const later = renderHook(() => useGtoToggle('database_hands_marked', false));
    await settle();
    expect(later.result.current[0]).toBe(true);
  });

  it('writes a pending change when its holder goes away', async () => {
    const { result, unmount } = renderHook(() => useGtoToggle('track_hud'));
    await settle();
    act(() => result.current[1](false));
    unmount();
    await settle();
    expect(writes().map((w) => w.column_ids)).toEqual([['__gto_false__']]);
  });
});

describe('a change of player', () => {
  const holdFirst = (op: string) => {
    const held: Array<() => void> = [];
    let first = true;
    hosted.before = (asked) => {
      if (asked !== op || !first) return;
      first = false;
      return new Promise<void>((resolve) => held.push(resolve));
    };
    return () => held.forEach((release) => release());
  };
  const rowsOf = (user_id: string) => hosted.tables.user_grid_settings.filter((r) => r.user_id === user_id).map((r) => [r.grid_key, r.column_ids]);

  it('a write in flight at sign-out is stored for its player and never shown to the next', async () => {
    const first = renderHook(() => useGtoToggle('track_hud', true));
    await settle();
    act(() => first.result.current[1](false));
    const release = holdFirst('upsert:user_grid_settings');
    await act(() => vi.advanceTimersByTimeAsync(WRITE_DELAY_MS));
    await act(async () => hosted.signOutNow());
    first.unmount();
    await act(async () => hosted.signIn({ id: 'u2' }));
    await act(async () => release());
    await settle();
    const next = renderHook(() => useGtoToggle('track_hud', true));
    await settle();
    expect(next.result.current[0]).toBe(true);
    expect(rowsOf('u1')).toEqual([['track_hud', ['__gto_false__']]]);
    expect(rowsOf('u2')).toEqual([]);
  });

  it.each([
    ['a toggle', () => renderHook(() => useGtoToggle('k', true)), (set: unknown) => (set as (on: boolean) => void)(false)],
    ['a column choice', () => renderHook(() => useGridColumnSettings('k', ['d'])), (set: unknown) => (set as (ids: string[]) => void)(['x'])],
  ])('%s still waiting for its write when another player signs in is not written for them', async (_, mount, change) => {
    const { result } = mount();
    await settle();
    act(() => change(result.current[1]));
    await act(async () => hosted.signIn({ id: 'u2' }));
    await act(() => vi.advanceTimersByTimeAsync(2 * WRITE_DELAY_MS));
    expect(rowsOf('u2')).toEqual([]);
  });

  it.each([
    ['a toggle', () => renderHook(() => useGtoToggle('k', true)), true],
    ['a column choice', () => renderHook(() => useGridColumnSettings('k', ['d'])), ['d']],
  ])('%s read for the previous player and answered late is not shown', async (_, mount, shown) => {
    hosted.tables.user_grid_settings.push(grid('k', ['__gto_false__']));
    const release = holdFirst('select:user_grid_settings');
    const { result } = mount();
    await settle();
    await act(async () => hosted.signIn({ id: 'u2' }));
    await settle();
    expect(result.current[0]).toEqual(shown);
    await act(async () => release());
    await settle();
    expect(result.current[0]).toEqual(shown);
  });
});

describe('useGridColumnSettings', () => {
  it.each<[string, Array<ReturnType<typeof grid>>, string[]]>([
    ['the fallback key with its extras', [grid('fallback', ['a', 'b'])], ['a', 'b', 'c']],
    ['the key itself first', [grid('cols', ['x']), grid('fallback', ['a', 'b'])], ['x']],
    ['the default for an empty stored list, without the fallback', [grid('cols', []), grid('fallback', ['a', 'b'])], ['d']],
    ['the default when nothing is stored', [], ['d']],
  ])('shows %s', async (_, rows, shown) => {
    hosted.tables.user_grid_settings.push(...rows);
    const { result } = renderHook(() => useGridColumnSettings('cols', ['d'], 'fallback', ['b', 'c']));
    await settle();
    expect(result.current[0]).toEqual(shown);
  });

  it('shows a choice at once in every holder of the key and writes it once', async () => {
    function Holder({ id }: { id: string }) {
      const [ids, set] = useGridColumnSettings('cols', ['d']);
      return (
        <button data-testid={id} onClick={() => set(['p', 'q'])}>
          {ids.join(',')}
        </button>
      );
    }
    render(
      <>
        <Holder id="one" />
        <Holder id="two" />
      </>,
    );
    await settle();
    act(() => screen.getByTestId('one').click());
    expect(screen.getByTestId('two').textContent).toBe('p,q');
    await act(() => vi.advanceTimersByTimeAsync(WRITE_DELAY_MS));
    expect(writes().map((w) => w.column_ids)).toEqual([['p', 'q']]);
  });

  it('keeps the choice but stores nothing while nobody is signed in', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await act(async () => hosted.signOutNow());
    const { result } = renderHook(() => useGridColumnSettings('cols', ['d']));
    await settle();
    act(() => result.current[1](['z']));
    await act(() => vi.advanceTimersByTimeAsync(WRITE_DELAY_MS));
    expect(result.current[0]).toEqual(['z']);
    expect(writes()).toEqual([]);
    expect(error).toHaveBeenCalledWith('[useGridColumnSettings] "cols" non sauvegarde: aucune session. Le choix de colonnes est perdu.');
  });
});
