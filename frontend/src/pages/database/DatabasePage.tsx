// The Database page: the filter bar over the player's results. The body is shown until it reports
// exactly no hands, then the "No hands yet" panel stands in while it stays alive, hidden, so that a
// later load that finds hands brings it back. A failed load reports no count: the body stays, with
// its failure and a way to try again, never the invitation to import hands the player has.
import { Box } from '@mui/material';
import { useState } from 'react';
import { PageFrame } from '../../ui/TitleBar';
import type { SidebarPageProps } from '../../ui/sidebarPage';
import { useDashboardScope } from '../../ui/dataFilters/dataScope';
import { FilterBar } from '../../ui/dataFilters/FilterBar';
import { ResultsDashboard } from './ResultsDashboard';
import { useDataFilters } from '../../ui/dataFilters/useDataFilters';
import { useGamesList, useNumericUserId } from '../../ui/dataFilters/useGamesList';

export default function DatabasePage({ epoch, rooms, onRooms, period, onPeriod, noHands }: SidebarPageProps) {
  const data = useDataFilters();
  const userId = useNumericUserId();
  const games = useGamesList(data.variant, data.tableSizes, data.tournament, userId);
  const scope = useDashboardScope(data, rooms, period, epoch);
  const [total, setTotal] = useState<number | null>(null);
  const empty = total === 0;

  return (
    <PageFrame
      title="Database"
      bar={<FilterBar data={data} games={games} rooms={rooms} onRooms={onRooms} period={period} onPeriod={onPeriod} total={total} />}
      body={
        <>
          <Box sx={{ display: empty ? 'none' : 'flex', flex: 1, minHeight: 0, flexDirection: 'column' }}>
            <ResultsDashboard scope={scope} periodKey={JSON.stringify(period)} onTotal={setTotal} />
          </Box>
          {empty && noHands}
        </>
      }
    />
  );
}
