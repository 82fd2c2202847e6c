import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_FILTERS, FILTERS_KEY, FORMAT_MEMORY_KEY } from '../../lib/filters';
import { authError, type FakeSupabase } from '../../lib/testing/fakeSupabase';
import { freshSupabase } from '../../testing/freshSupabase';
import { FILTER_WRITE_MS, useDataFilters } from './useDataFilters';

vi.mock('../../lib/supabase', () => import('../../testing/supabaseStub').then((m) => m.supabaseModule));

let hosted: FakeSupabase;
const USER = { id: 'u1', email: 'p@example.org' };
const row = (key: string, payload: unknown) => ({ user_id: USER.id, key, payload, updated_at: 'then' });
const storedOf = (key: string) => hosted.tables.user_viewer_prefs.find((r) => r.key === key)?.payload;
const writes = () => hosted.requests.filter((r) => r.op === 'upsert:user_viewer_prefs').map((r) => (r.detail as { key: string }).key);

beforeEach(() => {
  hosted = freshSupabase();
  hosted.signIn(USER);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => vi.useRealTimers());

async function settle(ms = FILTER_WRITE_MS + 50) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

describe('the stored filters', () => {
  it('reads the stored record and writes it back whole once read', async () => {
    vi.useFakeTimers();
    hosted.tables.user_viewer_prefs.push(row(FILTERS_KEY, { format: 'MTT', table_size: '8MAX', pot_type: 'SRP' }));
    const { result } = renderHook(() => useDataFilters());
    await settle(0);
    expect(result.current.loaded).toBe(true);
    expect(result.current.variant).toBe('MTT_NLHE');
    expect(result.current.tableSizes).toBe('8MAX');
    await settle();
    expect(storedOf(FILTERS_KEY)).toEqual({ ...DEFAULT_FILTERS, format: 'MTT', table_size: '8MAX', pot_type: 'SRP' });
  });

  it('writes nothing after a failed read until the player changes something', async () => {
    vi.useFakeTimers();
    hosted.tables.user_viewer_prefs.push(row(FILTERS_KEY, { table_size: 'HU' }), row(FORMAT_MEMORY_KEY, { Cash: { table_size: 'HU' } }));
    hosted.refuseIf = (op, detail) =>
      op === 'select:user_viewer_prefs' && JSON.stringify(detail).includes(`"${FILTERS_KEY}"`) ? authError('timeout') : undefined;
    const { result } = renderHook(() => useDataFilters());
    await settle(0);
    expect(result.current.loaded).toBe(true);
    await settle(3 * FILTER_WRITE_MS);
    expect(writes()).toEqual([]);
    expect(storedOf(FILTERS_KEY)).toEqual({ table_size: 'HU' });

    hosted.refuseIf = () => undefined;
    act(() => result.current.change({ ...result.current.filters, card_game: 'PLO' }));
    await settle();
    expect(storedOf(FILTERS_KEY)).toMatchObject({ card_game: 'PLO' });
    expect(storedOf(FORMAT_MEMORY_KEY)).toEqual({ Cash: { card_game: 'PLO', table_size: '3MAX,6MAX,9MAX', eff_stack_bucket: '80-120bb' } });
  });

  it('keeps formats it could not read when it writes the memory after a failed read', async () => {
    vi.useFakeTimers();
    let memoryReads = 0;
    hosted.tables.user_viewer_prefs.push(row(FORMAT_MEMORY_KEY, { MTT: { table_size: '8MAX' }, SNG: 'kept as it is' }));
    hosted.refuseIf = (op, detail) => {
      if (op !== 'select:user_viewer_prefs' || !JSON.stringify(detail).includes(`"${FORMAT_MEMORY_KEY}"`)) return undefined;
      memoryReads += 1;
      return memoryReads === 1 ? authError('timeout') : undefined;
    };
    const { result } = renderHook(() => useDataFilters());
    await settle(0);
    await settle();
    expect(storedOf(FORMAT_MEMORY_KEY)).toEqual({ MTT: { table_size: '8MAX' }, SNG: 'kept as it is' });

    act(() => result.current.change({ ...result.current.filters, table_size: 'HU' }));
    await settle();
    expect(storedOf(FORMAT_MEMORY_KEY)).toEqual({
      MTT: { table_size: '8MAX' },
      SNG: 'kept as it is',
      Cash: { card_game: 'NLHE', table_size: 'HU', eff_stack_bucket: '80-120bb' },
    });
    expect(memoryReads).toBe(2);
  });

  it('drops a write still waiting when the page goes away', async () => {
    vi.useFakeTimers();
    const { result, unmount } = renderHook(() => useDataFilters());
    await settle();
    const before = writes().length;
    act(() => result.current.change({ ...result.current.filters, table_size: 'HU' }));
    await settle(FILTER_WRITE_MS / 2);
    unmount();
    await settle();
    expect(writes().length).toBe(before);
  });

  it('merges formats remembered before the memory arrived, and writes them at once', async () => {
    let release: () => void = () => undefined;
    hosted.tables.user_viewer_prefs.push(row(FORMAT_MEMORY_KEY, { MTT: { table_size: '8MAX' }, Cash: { table_size: '6MAX' } }));
    hosted.before = (op, detail) =>
      op === 'select:user_viewer_prefs' && JSON.stringify(detail).includes(`"${FORMAT_MEMORY_KEY}"`) ? new Promise((done) => (release = done)) : undefined;
    renderHook(() => useDataFilters());
    await waitFor(() => expect(hosted.requests.filter((r) => r.op === 'select:user_viewer_prefs')).toHaveLength(2));
    await new Promise((done) => setTimeout(done, 20));
    release();
    await waitFor(() =>
      expect(storedOf(FORMAT_MEMORY_KEY)).toEqual({
        MTT: { table_size: '8MAX' },
        Cash: { card_game: 'NLHE', table_size: '3MAX,6MAX,9MAX', eff_stack_bucket: '80-120bb' },
      }),
    );
  });
});
