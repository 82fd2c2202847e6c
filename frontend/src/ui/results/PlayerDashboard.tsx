// The player's results for a scope: the curve card on top (it stays while the tables scroll under
// it), the breakdown tables below, and the drawer of the hands behind a row.
import { Box, Button, CircularProgress, Typography } from '@mui/material';
import { useCallback, useMemo, useState } from 'react';
import { SlowNotice, slowText, useSlow } from '../slowService';
import { useWindowWidth } from '../useWindowSize';
import { BreakdownGrid } from './BreakdownGrid';
import type { ChartRow, HandsFilter } from './breakdownTypes';
import { readCurve, type SeriesKey, type Unit } from './curve';
import { moneySymbol } from './formats';
import { isTournament, type ScopeQuery } from './queries';
import { CURVE_HEIGHT, ResultsCurve } from './ResultsCurve';
import { SpotHandsPanel } from './SpotHandsPanel';
import { useDashboardData } from './useDashboardData';
import { useSpotHands } from './useSpotHands';

export interface PlayerDashboardScope extends ScopeQuery {
  /** The refresh counter: a change reloads silently. */
  epoch: number;
  firstTab: 'stakes' | 'stacks';
  /** The viewer-preference key of the chosen tab. */
  tabKey: string;
  /** The period as chosen (its stored form), so that a range that only moved with the clock is the same scope. */
  periodKey?: string;
}

export interface PlayerDashboardProps {
  scope: PlayerDashboardScope;
  /** The hands of the stake rows held, after every load; null when a failed load left them unknown. */
  onTotal: (total: number | null) => void;
}

const EMPTY_CURVE = readCurve([], false);
export const SLOW_RESULTS = slowText('Your results will show here as soon as it does; you can wait, or come back in a few minutes.');
const NO_SERIES: ReadonlySet<SeriesKey> = new Set();

export function PlayerDashboard({ scope, onTotal }: PlayerDashboardProps) {
  const windowWidth = useWindowWidth();
  const tournament = isTournament(scope.variant);

  // A new variant, table size, site list or opponent clears the picked row and the drawer before anything loads.
  const filterKey = JSON.stringify([scope.variant, scope.tableSizes, scope.sites, scope.opponent?.name ?? null, scope.opponent?.site ?? null]);
  const [picks, setPicks] = useState<{ key: string; row: ChartRow | null; hands: HandsFilter | null }>({ key: filterKey, row: null, hands: null });
  if (picks.key !== filterKey) setPicks({ key: filterKey, row: null, hands: null });
  const picked = picks.key === filterKey ? picks.row : null;
  const handsFilter = picks.key === filterKey ? picks.hands : null;

  const data = useDashboardData(scope, picked, onTotal);
  const hands = useSpotHands(scope, handsFilter);
  const slow = useSlow(data.loading ? data.loud : null);

  // The curve's hidden series and unit go back to their defaults with every load that shows the spinner.
  const [view, setView] = useState<{ loud: number; hidden: ReadonlySet<SeriesKey>; unit: Unit }>({ loud: data.loud, hidden: NO_SERIES, unit: 'money' });
  if (view.loud !== data.loud) setView({ loud: data.loud, hidden: NO_SERIES, unit: 'money' });

  const toggle = useCallback(
    (key: SeriesKey) =>
      setView((v) => {
        const hidden = new Set(v.hidden);
        if (!hidden.delete(key)) hidden.add(key);
        return { ...v, hidden };
      }),
    [],
  );
  const chooseUnit = useCallback((unit: Unit) => setView((v) => ({ ...v, unit })), []);
  const pick = useCallback((row: ChartRow | null) => setPicks((p) => ({ ...p, row })), []);
  const showHands = useCallback((hands: HandsFilter | null) => setPicks((p) => ({ ...p, hands })), []);

  const curve = data.curve ?? EMPTY_CURVE;
  const symbol = useMemo(() => (tournament ? null : moneySymbol(curve.currency)), [tournament, curve]);
  const tableShown = data.error === null && (data.rows.stake.length > 0 || !data.loading);

  return (
    <Box data-testid="player-dashboard" sx={{ display: 'flex', flexDirection: 'column' }}>
      <Box data-testid="curve-card" sx={{ position: 'sticky', top: 0, zIndex: 4, background: '#fafafa', boxShadow: '0 10px 18px -6px rgba(0, 0, 0, 0.24)' }}>
        {data.error !== null ? (
          <Box
            role="alert"
            sx={{ height: CURVE_HEIGHT, display: 'flex', flexDirection: 'column', alignItems: 'center', justifyContent: 'center', gap: 1.5, px: 2 }}
          >
            <Typography data-testid="dashboard-error" color="error" sx={{ textAlign: 'center' }}>
              {data.error}
            </Typography>
            <Button size="small" variant="outlined" color="error" onClick={data.retry}>
              Try again
            </Button>
          </Box>
        ) : data.loading ? (
          <Box
            data-testid="curve-loading"
            sx={{ height: 400, display: 'flex', flexDirection: 'column', alignItems: 'center', justifyContent: 'center', gap: 2, px: 2 }}
          >
            <CircularProgress size={40} />
            {slow && <SlowNotice text={SLOW_RESULTS} />}
          </Box>
        ) : (
          <ResultsCurve
            curve={curve}
            symbol={symbol}
            title={picked?.label ?? 'All hands'}
            opponent={scope.opponent ? scope.opponent.label || scope.opponent.name : null}
            hidden={view.hidden}
            onToggle={toggle}
            unitChoice={view.unit}
            onUnit={chooseUnit}
            narrow={windowWidth < 600}
          />
        )}
      </Box>
      {tableShown && (
        <Box data-testid="table-card" sx={{ opacity: data.loading ? 0.45 : 1 }}>
          <BreakdownGrid
            stakeRows={data.rows.stake}
            stackRows={data.rows.stack}
            sessionRows={data.rows.session}
            tournament={tournament}
            firstTab={scope.firstTab}
            tabKey={scope.tabKey}
            pickedId={picked?.id ?? null}
            drawerId={handsFilter?.id ?? null}
            onPick={pick}
            onHands={showHands}
            stickyTop={CURVE_HEIGHT}
          />
        </Box>
      )}
      <SpotHandsPanel filter={handsFilter} list={hands} windowWidth={windowWidth} onClose={() => showHands(null)} />
    </Box>
  );
}
