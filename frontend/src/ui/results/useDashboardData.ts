// The dashboard's loads: the curve and the results by grouping, fetched together whenever the
// scope, the refresh counter or the picked row changes. What is held always belongs to the scope
// it was fetched for: a load for another scope starts from nothing, and a failed reply keeps held
// data only for the same scope. A load that leaves the scope's results unknown is a failure,
// never "no hands": its total is not reported, and it is tried again by itself, later and later,
// until the service answers (or at once by `retry`).
import { useCallback, useEffect, useRef, useState } from 'react';
import { textPieces } from '../../lib/apiTransport';
import { errorText, replyError } from '../../lib/errorText';
import { retryDelay } from '../../lib/retry';
import { readResultRows } from './breakdown';
import type { ChartRow, ResultRow } from './breakdownTypes';
import { readCurveTextInSteps, type Curve } from './curve';
import { curvePath, groupingsOf, isTournament, resultsPath, type Grouping, type ScopeQuery } from './queries';

export interface DashboardScopeInput extends ScopeQuery {
  epoch: number;
  /** The period as the player chose it (its stored form): a range that only moved with the clock is the same period. */
  periodKey?: string;
}

export interface DashboardData {
  curve: Curve | null;
  rows: Record<Grouping, ResultRow[]>;
  loading: boolean;
  /** Whether the last load showed the spinner (not a silent reload). */
  loud: number;
  /** Counts the loads that ended. */
  ended: number;
  error: string | null;
  /** Loads again now, showing the spinner. */
  retry: () => void;
}

const EMPTY_ROWS: Record<Grouping, ResultRow[]> = { stake: [], stack: [], session: [] };

/** Which rows a scope's data belongs to; the curve also depends on the picked row. */
export const rowsScopeKey = (s: DashboardScopeInput) =>
  JSON.stringify([s.variant, s.tableSizes, s.sites, s.periodKey ?? s.timeRange, s.opponent?.name ?? null, s.opponent?.site ?? null]);
export const curveScopeKey = (s: DashboardScopeInput, picked: ChartRow | null) => JSON.stringify([rowsScopeKey(s), picked]);

/** `onTotal` gets the hands of the scope's stake rows after each load, or null when they are not known (the load failed). */
export function useDashboardData(scope: DashboardScopeInput, picked: ChartRow | null, onTotal: (total: number | null) => void): DashboardData {
  const [state, setState] = useState<Omit<DashboardData, 'retry'>>({ curve: null, rows: EMPTY_ROWS, loading: true, loud: 0, ended: 0, error: null });
  // `stakeRead`: the stake rows held were read for the scope of `rows`.
  const held = useRef<{ rows: string | null; curve: string | null; epoch: number | null; stakeRead: boolean }>({
    rows: null,
    curve: null,
    epoch: null,
    stakeRead: false,
  });
  const total = useRef(onTotal);
  total.current = onTotal;
  const tournament = isTournament(scope.variant);
  // Another try of the same load: by itself after a failure (silent: what is shown stays until the
  // answer), or asked for by the player (with the spinner).
  const [attempt, setAttempt] = useState(0);
  const again = useRef<'auto' | 'asked' | null>(null);
  const failures = useRef(0);
  const known = useRef(false);
  const retry = useCallback(() => {
    again.current = 'asked';
    setAttempt((n) => n + 1);
  }, []);

  useEffect(() => {
    const controller = new AbortController();
    let retryTimer: ReturnType<typeof setTimeout> | undefined;
    const rowsKey = rowsScopeKey(scope);
    const curveKey = curveScopeKey(scope, picked);
    const sameScope = held.current.rows === rowsKey && held.current.curve === curveKey;
    const auto = again.current === 'auto' && sameScope;
    again.current = null;
    const silent = auto || (sameScope && held.current.epoch !== null && held.current.epoch !== scope.epoch);
    const keepRows = held.current.rows === rowsKey;
    const keepCurve = held.current.curve === curveKey;
    if (!keepRows) failures.current = 0;
    held.current = { rows: rowsKey, curve: curveKey, epoch: scope.epoch, stakeRead: keepRows && held.current.stakeRead };

    setState((s) => ({
      ...s,
      curve: keepCurve ? s.curve : null,
      rows: keepRows ? s.rows : EMPTY_ROWS,
      loading: !silent || s.loading,
      loud: silent ? s.loud : s.loud + 1,
      // A try of its own keeps the failure in view until it has an answer.
      error: auto ? s.error : null,
    }));

    const groupings = groupingsOf(scope.variant);
    const paths = [curvePath(scope, picked), ...groupings.map((g) => resultsPath(scope, g))];
    void (async () => {
      let responses: Response[];
      try {
        responses = await Promise.all(paths.map((path) => fetch(path, { signal: controller.signal })));
      } catch (failure) {
        if (controller.signal.aborted) return;
        console.error('[PlayerDashboard] dashboard not read', failure);
        finish({ error: errorText(failure, 'Failed to load dashboard data') });
        return;
      }
      const changes: Partial<DashboardData> & { rows?: Record<Grouping, ResultRow[]> } = {};
      let failure: unknown = null;
      // Replies are taken in order; an unreadable one stops there, what came before stays taken.
      for (const [i, response] of responses.entries()) {
        const grouping = i === 0 ? null : groupings[i - 1];
        if (!response.ok) {
          if (grouping === 'session') changes.rows = { ...(changes.rows ?? {}), session: [] } as Record<Grouping, ResultRow[]>;
          // Without the scope's stake rows from before, a refused reply leaves its hands unknown.
          if (grouping === 'stake' && !held.current.stakeRead) {
            failure = replyError(response.status, await response.text().catch(() => ''));
            if (controller.signal.aborted) return;
            break;
          }
          continue;
        }
        try {
          if (grouping === null) {
            const pieces = await textPieces(response);
            if (controller.signal.aborted) return;
            // Read in steps: a long curve would otherwise hold the page for as long as it takes.
            changes.curve = await readCurveTextInSteps(pieces, tournament, controller.signal);
          } else {
            const body: unknown = await response.json();
            if (controller.signal.aborted) return;
            changes.rows = { ...(changes.rows ?? {}), [grouping]: readResultRows(body) } as Record<Grouping, ResultRow[]>;
            if (grouping === 'stake') held.current.stakeRead = true;
          }
        } catch (error) {
          failure = error;
          break;
        }
      }
      if (controller.signal.aborted) return;
      if (failure !== null) console.error('[PlayerDashboard] dashboard not read', failure);
      finish({ ...changes, error: failure !== null ? errorText(failure, 'Failed to load dashboard data') : null });
    })();

    function finish(changes: Partial<DashboardData> & { rows?: Partial<Record<Grouping, ResultRow[]>> }) {
      known.current = held.current.stakeRead;
      setState((s) => ({ ...s, ...changes, rows: { ...s.rows, ...(changes.rows ?? {}) }, loading: false, ended: s.ended + 1 }));
      if (changes.error === null || changes.error === undefined) {
        failures.current = 0;
        return;
      }
      failures.current += 1;
      const wait = retryDelay(failures.current);
      retryTimer = setTimeout(() => {
        again.current = 'auto';
        setAttempt((n) => n + 1);
      }, wait);
    }

    return () => {
      controller.abort();
      clearTimeout(retryTimer);
    };
    // The scope's parts, not its identity, decide a load.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [
    scope.variant,
    scope.tableSizes,
    scope.sites,
    scope.timeRange,
    scope.periodKey,
    scope.epoch,
    scope.opponent?.name,
    scope.opponent?.site,
    picked,
    tournament,
    attempt,
  ]);

  // At the end of every load (never in its middle), the hands of the stake rows held, when known.
  const stakeRows = useRef(state.rows.stake);
  stakeRows.current = state.rows.stake;
  useEffect(() => {
    if (state.ended > 0) total.current(known.current ? stakeRows.current.reduce((sum, r) => sum + Math.max(0, r.hands ?? 0), 0) : null);
  }, [state.ended]);

  return { ...state, retry };
}
