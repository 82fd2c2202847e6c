// The Hands page's list: the first page whenever the query or the refresh counter changes, more
// pages as the player scrolls. A reply for a query that is no longer current changes nothing. A
// first page that failed is tried again by itself, later and later, until the service answers (or
// at once by `retry`); a next page that failed waits for the player.
import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText, replyError } from '../../lib/errorText';
import { retryDelay } from '../../lib/retry';
import { pagePath, readHandsPage, type HandRow, type PagePosition } from '../../ui/handList/handQuery';

export interface HandsList {
  rows: HandRow[];
  loading: boolean;
  /** Counts the loads started, so that a wait can be told from the next. */
  loads: number;
  /** A reload of the same scope is under way: the rows stay, dimmed. */
  dimmed: boolean;
  error: string | null;
  /** A next page failed: the list waits for the player to try again. */
  nextFailed: boolean;
  hasMore: boolean;
  /** The first page has been answered (or has failed) for the current query. */
  settled: boolean;
  loadNext: () => void;
  /** Loads again now what failed: the first page, or the next one. */
  retry: () => void;
}

export function useHandsList(base: string, query: string, epoch: number): HandsList {
  const [rows, setRows] = useState<HandRow[]>([]);
  const [loading, setLoading] = useState(false);
  const [loads, setLoads] = useState(0);
  const [dimmed, setDimmed] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [nextFailed, setNextFailed] = useState(false);
  const [settled, setSettled] = useState(false);
  const [next, setNext] = useState<PagePosition>(null);
  const current = useRef('');
  const currentQuery = useRef('');
  const shownBase = useRef<string | null>(null);
  const seen = useRef(new Set<string>());
  const busy = useRef(false);
  // First pages failed in a row for the current list, and the try of its own that waits.
  const failures = useRef(0);
  const retryTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  /**
   * Loads a page of `loadQuery` for the list state `key` (the query and the refresh counter). A try
   * of its own (`auto`) keeps the failure in view until it has an answer.
   */
  const load = useCallback(async (position: PagePosition, loadQuery: string, key: string, reload: boolean, auto = false) => {
    clearTimeout(retryTimer.current);
    busy.current = true;
    setLoading(true);
    setLoads((n) => n + 1);
    setDimmed(reload);
    if (!auto) setError(null);
    setNextFailed(false);
    const stillCurrent = () => current.current === key;
    try {
      const response = await fetch(pagePath(loadQuery, position));
      const body = await response.text();
      if (!response.ok) throw replyError(response.status, body);
      const page = readHandsPage(JSON.parse(body));
      if (!stillCurrent()) return;
      if (position === null) {
        seen.current = new Set();
        const fresh: HandRow[] = [];
        for (const row of page.rows) {
          if (seen.current.has(row.hand_id)) continue;
          seen.current.add(row.hand_id);
          fresh.push(row);
        }
        setRows(fresh);
        failures.current = 0;
      } else {
        const added = page.rows.filter((row) => !seen.current.has(row.hand_id) && (seen.current.add(row.hand_id), true));
        if (added.length > 0) setRows((shown) => shown.concat(added));
      }
      setNext(page.next);
      setError(null);
    } catch (failure) {
      if (!stillCurrent()) return;
      console.error('[DatabaseHands] hands not read', failure);
      // The service's own words when it speaks to the player; an unreadable reply or a transport
      // failure reads as on every other data page.
      setError(errorText(failure));
      if (position !== null) setNextFailed(true);
      else {
        failures.current += 1;
        retryTimer.current = setTimeout(() => {
          if (stillCurrent() && !busy.current) void load(null, loadQuery, key, true, true);
        }, retryDelay(failures.current));
      }
    } finally {
      if (stillCurrent()) {
        busy.current = false;
        setLoading(false);
        setDimmed(false);
        setSettled(true);
      }
    }
  }, []);

  // A new query, base or refresh: the first page again; rows are cleared only when the base changed.
  useEffect(() => {
    const sameBase = shownBase.current === base;
    shownBase.current = base;
    const key = `${epoch}#${query}`;
    current.current = key;
    currentQuery.current = query;
    failures.current = 0;
    setNext(null);
    if (!sameBase) {
      setRows([]);
      seen.current = new Set();
      setSettled(false);
    }
    void load(null, query, key, sameBase);
  }, [base, query, epoch, load]);

  useEffect(() => () => clearTimeout(retryTimer.current), []);

  const loadNext = useCallback(() => {
    if (busy.current || next === null) return;
    void load(next, currentQuery.current, current.current, false);
  }, [next, load]);

  const retry = useCallback(() => {
    if (busy.current) return;
    if (nextFailed) loadNext();
    else void load(null, currentQuery.current, current.current, true);
  }, [nextFailed, loadNext, load]);

  return { rows, loading, loads, dimmed, error, nextFailed, hasMore: next !== null, settled, loadNext, retry };
}
