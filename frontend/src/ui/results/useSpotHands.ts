// The hands drawer's list: pages by offset, each hand once, the latest request's reply only.
import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText, replyError } from '../../lib/errorText';
import { appendRows, readHandRow, uniqueRows, type HandRow, type SortKey } from '../handList/handQuery';
import type { HandsFilter } from './breakdownTypes';
import { handsPath, type ScopeQuery } from './queries';

export interface DrawerPage {
  hands: HandRow[];
  nextOffset: number;
  more: boolean;
}

/**
 * A page of the reply: its hands, where the next page starts (`next_offset`, else past what came),
 * and whether there is one: only when the service says so and the next offset moves forward.
 */
export function readDrawerPage(reply: unknown, offset: number): DrawerPage {
  const body = reply && typeof reply === 'object' && !Array.isArray(reply) ? (reply as Record<string, unknown>) : {};
  const hands = (Array.isArray(body.hands) ? body.hands : []).map(readHandRow).filter((h): h is HandRow => h !== null);
  const given = body.next_offset;
  const nextOffset =
    typeof given === 'number' && Number.isSafeInteger(given) && given >= 0 ? given : offset + (Array.isArray(body.hands) ? body.hands.length : 0);
  return { hands, nextOffset, more: body.has_more === true && nextOffset > offset };
}

export interface SpotHands {
  hands: HandRow[];
  loading: boolean;
  dimmed: boolean;
  error: string | null;
  more: boolean;
  sort: SortKey;
  setSort: (sort: SortKey) => void;
  loadNext: () => void;
  retry: () => void;
}

export function useSpotHands(scope: ScopeQuery & { epoch: number }, filter: HandsFilter | null): SpotHands {
  const [hands, setHands] = useState<HandRow[]>([]);
  const [loading, setLoading] = useState(false);
  const [dimmed, setDimmed] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [more, setMore] = useState(false);
  const [sort, setSort] = useState<SortKey>('recent');
  const next = useRef(0);
  const latest = useRef(0);
  const controller = useRef<AbortController | null>(null);
  const scopeRef = useRef({ scope, filter, sort });
  scopeRef.current = { scope, filter, sort };

  const load = useCallback(async (offset: number) => {
    const { scope: s, filter: f, sort: key } = scopeRef.current;
    if (!f) return;
    controller.current?.abort();
    const mine = ++latest.current;
    const abort = new AbortController();
    controller.current = abort;
    setLoading(true);
    setError(null);
    try {
      const response = await fetch(handsPath(s, f, key, offset), { signal: abort.signal });
      const text = await response.text();
      if (!response.ok) throw replyError(response.status, text);
      const page = readDrawerPage(JSON.parse(text), offset);
      if (mine !== latest.current) return;
      setHands((shown) => (offset === 0 ? uniqueRows(page.hands) : appendRows(shown, page.hands)));
      next.current = page.nextOffset;
      setMore(page.more);
    } catch (failure) {
      if (mine !== latest.current || abort.signal.aborted) return;
      console.error('[SpotHandsPanel] hands not read', failure);
      setError(errorText(failure, 'Could not load hands.'));
    } finally {
      if (mine === latest.current) {
        setLoading(false);
        setDimmed(false);
      }
    }
  }, []);

  // A new row or scope starts afresh; closing cancels the request under way.
  const filterKey = filter ? JSON.stringify(filter) : null;
  useEffect(() => {
    if (filterKey === null) {
      controller.current?.abort();
      latest.current += 1;
      setHands([]);
      setLoading(false);
      setMore(false);
      setError(null);
      setSort('recent');
      return;
    }
    setHands([]);
    setMore(false);
    next.current = 0;
    void load(0);
  }, [filterKey, scope.variant, scope.tableSizes, scope.sites, scope.timeRange, scope.epoch, load]);

  const changeSort = useCallback(
    (key: SortKey) => {
      scopeRef.current = { ...scopeRef.current, sort: key };
      setSort(key);
      setDimmed(true);
      next.current = 0;
      void load(0);
    },
    [load],
  );

  const loadNext = useCallback(() => {
    if (!loading && more) void load(next.current);
  }, [loading, more, load]);

  const retry = useCallback(() => void load(next.current), [load]);

  return { hands, loading, dimmed, error, more, sort, setSort: changeSort, loadNext, retry };
}
