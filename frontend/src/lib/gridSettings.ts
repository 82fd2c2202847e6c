// Per-player toggles and column choices in the hosted table user_grid_settings: read once for all
// keys, served from memory, written 800 ms after the last change.
import { useCallback, useEffect, useRef, useState } from 'react';
import { currentUser, onUserChange, userGeneration } from './currentUser';
import { afterFirstPaint } from './firstPaint';
import { serialWrites } from './serialWrites';
import { getSupabase } from './supabase';

export const WRITE_DELAY_MS = 800;
const TOGGLE_ON = '__gto_true__';
const TOGGLE_OFF = '__gto_false__';

type GridMap = Map<string, string[]>;

let bulkRead: Promise<GridMap> | null = null;
const written = new Map<string, string[]>();
const holders = new Map<string, Set<(ids: string[]) => void>>();
const rereaders = new Set<() => void>();
let watching = false;

function watchUser(): void {
  if (watching) return;
  watching = true;
  onUserChange(() => {
    bulkRead = null;
    written.clear();
    for (const reread of [...rereaders]) reread();
  });
}

/** All stored grid settings of the signed-in user, read in one request and shared. */
export function readGridSettings(): Promise<GridMap> {
  watchUser();
  if (bulkRead) return bulkRead;
  const read = (async () => {
    const user = await currentUser();
    if (!user) {
      bulkRead = null;
      return new Map<string, string[]>();
    }
    const { data, error } = await getSupabase().from('user_grid_settings').select('grid_key, column_ids').eq('user_id', user.id);
    if (error) {
      console.error('[useGridColumnSettings] Lecture groupee echouee:', error.message);
      throw error;
    }
    const map: GridMap = new Map();
    for (const row of (data ?? []) as Array<{ grid_key: string; column_ids: string[] | null }>) {
      map.set(row.grid_key, Array.isArray(row.column_ids) ? row.column_ids.map(String) : []);
    }
    return map;
  })();
  bulkRead = read;
  read.catch(() => {
    if (bulkRead === read) bulkRead = null;
  });
  return read;
}

/** The stored list of a key: what was written since the last user change, else what was read. */
export async function storedGridValue(key: string): Promise<string[] | undefined> {
  const mine = written.get(key);
  if (mine) return mine;
  const map = await readGridSettings();
  return written.get(key) ?? map.get(key);
}

// A write carries the user generation of the moment it was asked: once the player has changed it
// is dropped, and a finished write is put back into the cache only for the player it was made for.
type GridWrite = { ids: string[]; label: string; generation: number };

const writeInOrder = serialWrites<GridWrite>(async (key, { ids, label, generation }) => {
  try {
    if (generation !== userGeneration()) return;
    const user = await currentUser();
    if (generation !== userGeneration()) return;
    if (!user) {
      if (label === 'useGridColumnSettings') {
        console.error(`[useGridColumnSettings] "${key}" non sauvegarde: aucune session. Le choix de colonnes est perdu.`);
      }
      return;
    }
    const { error } = await getSupabase()
      .from('user_grid_settings')
      .upsert({ user_id: user.id, grid_key: key, column_ids: ids, updated_at: new Date().toISOString() }, { onConflict: 'user_id,grid_key' });
    if (error) {
      console.error(`[${label}] Save failed for "${key}":`, error.message);
      return;
    }
    if (generation === userGeneration()) written.set(key, ids);
  } catch (error) {
    console.error(`[${label}] Unexpected error saving "${key}":`, error);
  }
});

/** One pending debounced write, flushed when its holder goes away so no choice is lost. */
function useDebouncedWrite(key: string, label: string) {
  const pending = useRef<{ ids: string[]; generation: number; timer: ReturnType<typeof setTimeout> } | null>(null);
  const flush = useCallback(() => {
    const waiting = pending.current;
    if (!waiting) return;
    clearTimeout(waiting.timer);
    pending.current = null;
    void writeInOrder(key, { ids: waiting.ids, label, generation: waiting.generation });
  }, [key, label]);
  const schedule = useCallback(
    (ids: string[]) => {
      if (pending.current) clearTimeout(pending.current.timer);
      pending.current = { ids, generation: userGeneration(), timer: setTimeout(flush, WRITE_DELAY_MS) };
    },
    [flush],
  );
  useEffect(() => flush, [flush]);
  return schedule;
}

export function toggleFromIds(ids: string[] | undefined, fallback: boolean): boolean {
  if (!ids || ids.length === 0) return fallback;
  return ids[0] !== TOGGLE_OFF;
}

export type Setter<T> = (next: T | ((current: T) => T)) => void;

/** A per-player on/off setting. The setter also takes a function of the latest value. */
export function useGtoToggle(key: string, fallback = true): [boolean, Setter<boolean>] {
  const [value, setValue] = useState(fallback);
  const latest = useRef(fallback);
  const changes = useRef(0);
  const schedule = useDebouncedWrite(key, 'useGtoToggle');

  useEffect(() => {
    watchUser();
    let live = true;
    const read = () => {
      const asked = changes.current;
      const generation = userGeneration();
      storedGridValue(key).then(
        (ids) => {
          // A choice made while the read ran wins over what the read found, and a read made for
          // the previous player is never shown to the next.
          if (!live || asked !== changes.current || generation !== userGeneration()) return;
          latest.current = toggleFromIds(ids, fallback);
          setValue(latest.current);
        },
        (error) => console.error(`[useGtoToggle] Unexpected error loading "${key}":`, error),
      );
    };
    const reread = () => {
      latest.current = fallback;
      setValue(fallback);
      read();
    };
    rereaders.add(reread);
    // The stored value is read once the window's first frame is drawn: the read and its answer
    // would hold that frame back, which shows the fallback either way.
    const cancelFirst = afterFirstPaint(read);
    return () => {
      live = false;
      cancelFirst();
      rereaders.delete(reread);
    };
  }, [key, fallback]);

  const set = useCallback<Setter<boolean>>(
    (next) => {
      const on = typeof next === 'function' ? next(latest.current) : next;
      changes.current += 1;
      latest.current = on;
      setValue(on);
      const ids = [on ? TOGGLE_ON : TOGGLE_OFF];
      written.set(key, ids);
      schedule(ids);
    },
    [key, schedule],
  );
  return [value, set];
}

function withExtras(list: string[], extras: string[]): string[] {
  const out = [...list];
  for (const extra of extras) if (!out.includes(extra)) out.push(extra);
  return out;
}

/** A per-player list of visible column ids, shared live by every holder of the key. */
export function useGridColumnSettings(
  key: string,
  fallback: string[],
  fallbackKeys?: string | string[],
  fallbackExtras?: string[] | string[][],
): [string[], (ids: string[]) => void] {
  const [value, setValue] = useState(fallback);
  const changes = useRef(0);
  const schedule = useDebouncedWrite(key, 'useGridColumnSettings');
  const keys = fallbackKeys === undefined ? [] : Array.isArray(fallbackKeys) ? fallbackKeys : [fallbackKeys];
  const keysText = JSON.stringify(keys);
  const extrasText = JSON.stringify(fallbackExtras ?? []);
  const fallbackText = JSON.stringify(fallback);

  useEffect(() => {
    watchUser();
    let live = true;
    const show = (ids: string[]) => {
      changes.current += 1;
      setValue(ids);
    };
    const set = holders.get(key) ?? new Set();
    set.add(show);
    holders.set(key, set);
    const fallbackKeyList = JSON.parse(keysText) as string[];
    const extras = JSON.parse(extrasText) as string[] | string[][];
    const read = async () => {
      const asked = changes.current;
      const generation = userGeneration();
      try {
        const cachedIds = written.get(key);
        let ids = cachedIds ?? (await storedGridValue(key));
        if (ids === undefined) {
          for (const [index, other] of fallbackKeyList.entries()) {
            const stored = await storedGridValue(other);
            if (stored && stored.length > 0) {
              const extra = Array.isArray(extras[0]) ? ((extras as string[][])[index] ?? []) : (extras as string[]);
              ids = withExtras(stored, extra);
              break;
            }
          }
        }
        if (live && asked === changes.current && generation === userGeneration() && ids && ids.length > 0) setValue(ids);
      } catch (error) {
        console.error(`[useGridColumnSettings] Unexpected error loading "${key}":`, error);
      }
    };
    const reread = () => {
      setValue(JSON.parse(fallbackText) as string[]);
      void read();
    };
    rereaders.add(reread);
    void read();
    return () => {
      live = false;
      set.delete(show);
      rereaders.delete(reread);
    };
  }, [key, keysText, extrasText, fallbackText]);

  const set = useCallback(
    (ids: string[]) => {
      written.set(key, ids);
      for (const show of [...(holders.get(key) ?? [])]) show(ids);
      schedule(ids);
    },
    [key, schedule],
  );
  return [value, set];
}

/** Forgets every cache (tests only). */
export function resetGridSettingsForTests(): void {
  bulkRead = null;
  written.clear();
  holders.clear();
  rereaders.clear();
  watching = false;
}
