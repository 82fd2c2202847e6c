// The body of the Database page: the player's results for the scope of the filter bar.
import { Box } from '@mui/material';
import { PlayerDashboard } from '../../ui/results';
import type { DashboardScope } from '../../ui/dataFilters/dataScope';

export interface ResultsDashboardProps {
  scope: DashboardScope;
  /** The period as chosen, so that a range that only moved with the clock is the same scope. */
  periodKey: string;
  /** Called with the number of hands in scope after each load; null when a failed load left it unknown. */
  onTotal: (total: number | null) => void;
}

export function ResultsDashboard({ scope, periodKey, onTotal }: ResultsDashboardProps) {
  return (
    // The page's well scrolls: a scroll box of its own here would grow with its content, so that
    // the sticky headers never stick and long lists are drawn whole.
    <Box data-testid="results-dashboard" sx={{ flex: 1 }}>
      <PlayerDashboard scope={{ ...scope, periodKey }} onTotal={onTotal} />
    </Box>
  );
}
