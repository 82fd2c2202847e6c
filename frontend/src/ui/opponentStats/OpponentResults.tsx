// The player's results against one opponent: the Database page's results dashboard, limited to
// the hands the player played against them, at the table size of the statistic clicked.
import { Box } from '@mui/material';
import { useMemo } from 'react';
import { PlayerDashboard, type PlayerDashboardScope } from '../results';
import { useLeakFinderFilters } from './leakFinderFilters';
import type { Game } from './OpponentPreflop';

export interface OpponentResultsProps {
  opponent: { name: string; site: string; label?: string };
  size: string;
  game: Game | null;
}

// The tab chosen here is the opponent window's own, apart from the Database page's.
const TAB_KEY = 'opponent_breakdown';
const ignoreTotal = () => undefined;

export function OpponentResults({ opponent, size, game }: OpponentResultsProps) {
  const fallback = useLeakFinderFilters().variant;
  const variant = game?.variant ?? fallback;
  const { name, site, label } = opponent;
  const scope = useMemo<PlayerDashboardScope>(
    () => ({
      variant,
      tableSizes: size,
      sites: site,
      timeRange: '',
      epoch: 0,
      firstTab: 'stakes',
      tabKey: TAB_KEY,
      opponent: { name, site, label },
    }),
    [variant, size, name, site, label],
  );
  return (
    <Box data-testid="opponent-results">
      <PlayerDashboard scope={scope} onTotal={ignoreTotal} />
    </Box>
  );
}
