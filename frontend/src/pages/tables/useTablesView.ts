// The tables view while the page is open: asked at once and every 500 ms, replaced by the answers
// of grid changes and of "Place tables", each change of the grid stored for the next start.
//
// The state lives in a small store that each part of the page reads its own slice of: a poll that
// only moves tables draws the map again, not the bar, the rows or the hotkey cards.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { invoke } from '../../lib/bridge';
import { saveViewerPref } from '../../lib/viewerPrefs';
import { asPlaceReply, asTablesView, keepUnchanged, type Grid, type TablesView } from './tablesView';

export const POLL_MS = 500;

const unexpected = (reply: unknown) => new Error(`unexpected reply: ${JSON.stringify(reply)?.slice(0, 200)}`);

export interface TablesState {
  /** The last view received; null until the first. */
  view: TablesView | null;
  /** The grid the page shows: the one it last sent until a view asked after it arrives. */
  grid: Grid | null;
  /** The rooms whose tables the last place could not move. */
  refused: string[];
  /** The rooms whose tables the last place found keeping their own size. */
  fixedSize: string[];
}

export class TablesStore {
  private state: TablesState = { view: null, grid: null, refused: [], fixedSize: [] };
  private readonly listeners = new Set<() => void>();

  readonly get = (): TablesState => this.state;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  set(change: Partial<TablesState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of [...this.listeners]) listener();
  }
}

/**
 * One slice of the state; the part that reads it draws again only when that slice changes. The
 * selector is best a function made once: React checks a new one after every draw.
 */
export function useTablesSlice<T>(store: TablesStore, select: (state: TablesState) => T): T {
  return useSyncExternalStore(store.subscribe, () => select(store.get()));
}

export interface TablesPageState {
  store: TablesStore;
  changeGrid: (next: Grid) => void;
  place: () => void;
}

export function useTablesView(): TablesPageState {
  const [store] = useState(() => new TablesStore());
  const live = useRef(true);
  // Every call that answers with a view is numbered when asked; an answer older than the one
  // shown is dropped, so a slow poll never undoes a newer change.
  const asked = useRef(0);
  const shown = useRef(0);
  const sent = useRef<{ grid: Grid; asked: number } | null>(null);

  const take = useCallback(
    (number: number, next: TablesView) => {
      if (!live.current || number < shown.current) return;
      shown.current = number;
      // A changed view keeps its unchanged parts, so that only what changed is drawn again; an
      // unchanged one is the held view itself.
      const held = store.get().view;
      const view = keepUnchanged(held, next);
      const answered = sent.current !== null && sent.current.asked <= number;
      if (answered) sent.current = null;
      if (view === held && !answered) return;
      store.set({ view, grid: sent.current?.grid ?? view.grid });
    },
    [store],
  );

  useEffect(() => {
    live.current = true;
    const poll = () => {
      const number = ++asked.current;
      invoke('tables_view').then(
        (reply) => {
          const next = asTablesView(reply);
          if (next) take(number, next);
          else if (live.current) console.error('[selvanite] tables', unexpected(reply));
        },
        (error) => live.current && console.error('[selvanite] tables', error),
      );
    };
    poll();
    const timer = setInterval(poll, POLL_MS);
    return () => {
      live.current = false;
      clearInterval(timer);
    };
  }, [take]);

  const changeGrid = useCallback(
    (next: Grid) => {
      const number = ++asked.current;
      sent.current = { grid: next, asked: number };
      store.set({ grid: next });
      void saveViewerPref('track_tables', next);
      invoke('tables_grid', { grid: next }).then(
        (reply) => {
          const answered = asTablesView(reply);
          if (answered) take(number, answered);
          else if (live.current) console.error('[selvanite] grid', unexpected(reply));
        },
        (error) => {
          if (!live.current) return;
          console.error('[selvanite] grid', error);
          // Back to what the program holds; the next poll shows it.
          if (sent.current?.asked === number) {
            sent.current = null;
            store.set({ grid: store.get().view?.grid ?? null });
          }
        },
      );
    },
    [store, take],
  );

  const place = useCallback(() => {
    const number = ++asked.current;
    invoke('tables_place').then(
      (reply) => {
        const answered = asPlaceReply(reply);
        if (!answered) {
          if (live.current) console.error('[selvanite] place', unexpected(reply));
          return;
        }
        if (!live.current) return;
        take(number, answered.view);
        store.set({ refused: answered.refused, fixedSize: answered.fixedSize });
      },
      (error) => live.current && console.error('[selvanite] place', error),
    );
  }, [store, take]);

  return { store, changeGrid, place };
}
