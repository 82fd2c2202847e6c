// The Hands page: the filter bar, the player's hands newest first (a page at a time as the list
// scrolls), an optional filter to marked hands, and the dialog that replays a hand.
import { Box, Button, CircularProgress, Switch } from '@mui/material';
import { useMemo, useState } from 'react';
import { useGtoToggle } from '../../lib/gridSettings';
import { EndMarker } from '../../ui/EndMarker';
import { PageFrame } from '../../ui/TitleBar';
import { useTimeRange } from '../../ui/dataFilters/dataScope';
import { FilterBar } from '../../ui/dataFilters/FilterBar';
import { useDataFilters } from '../../ui/dataFilters/useDataFilters';
import { useGamesList, useNumericUserId } from '../../ui/dataFilters/useGamesList';
import type { SidebarPageProps } from '../../ui/sidebarPage';
import { baseQuery, keyOfSort, listQuery, nextSort, sortOfKey, type SortKey } from '../../ui/handList/handQuery';
import { HandList } from '../../ui/handList/HandList';
import { SlowNotice, slowText, useSlow } from '../../ui/slowService';
import { useHandsList } from './useHandsList';

export const MARKED_KEY = 'database_hands_marked';
const SLOW_HANDS = slowText('Your hands will show here as soon as it does; you can wait, or come back in a few minutes.');

function MarkedToggle({ on, onChange }: { on: boolean; onChange: (on: boolean) => void }) {
  return (
    <Box component="label" sx={{ display: 'flex', alignItems: 'center', gap: 0.5, cursor: 'pointer', whiteSpace: 'nowrap' }}>
      <Switch
        size="small"
        checked={on}
        onChange={(event) => onChange(event.target.checked)}
        slotProps={{ input: { 'aria-label': 'Marked hands only', role: 'switch' } }}
      />
      <Box component="span" sx={{ fontSize: 11, fontWeight: 700, letterSpacing: '0.05em' }}>
        MARKED
      </Box>
    </Box>
  );
}

export default function HandsPage({ epoch, rooms, onRooms, period, onPeriod }: SidebarPageProps) {
  const data = useDataFilters();
  const userId = useNumericUserId();
  const games = useGamesList(data.variant, data.tableSizes, data.tournament, userId);
  const [marked, setMarked] = useGtoToggle(MARKED_KEY, false);
  const [sortKey, setSortKey] = useState<SortKey>('recent');
  const timeRanges = useTimeRange(period, epoch);
  const base = useMemo(
    () => baseQuery({ variant: data.variant, tableSizes: data.tableSizes, rooms: data.tournament ? [] : rooms, marked, timeRanges }),
    [data.variant, data.tableSizes, data.tournament, rooms, marked, timeRanges],
  );
  const query = listQuery(base, sortKey);
  const list = useHandsList(base, query, epoch);
  const slow = useSlow(list.loading ? list.loads : null);
  const sort = sortOfKey(sortKey);

  const body = (
    <Box sx={{ p: 2, pt: 0 }}>
      <Box
        data-testid="hands-card"
        data-dimmed={list.dimmed}
        sx={{
          background: '#fafafa',
          borderRadius: '16px',
          boxShadow: '0 1px 3px rgba(0,0,0,0.06)',
          overflow: 'clip',
          width: 'max-content',
          minWidth: '100%',
          boxSizing: 'border-box',
          opacity: list.dimmed ? 0.6 : 1,
          transition: 'opacity 0.15s',
        }}
      >
        <HandList
          rows={list.rows}
          sort={sort}
          onSort={(column) => setSortKey(keyOfSort(nextSort(sort, column)))}
          pool={false}
          marks
          headerBackground="#fafafa"
        />
        {list.settled && !list.loading && list.error === null && list.rows.length === 0 && (
          <Box data-testid="hands-empty" sx={{ py: 6, textAlign: 'center', color: '#7b7b85', fontSize: 13 }}>
            {marked ? 'No marked hand' : 'No hands'}
          </Box>
        )}
      </Box>
      {list.error !== null && (
        <Box
          role="alert"
          data-testid="hands-error"
          sx={{
            mt: 1.5,
            p: 1.5,
            borderRadius: 2,
            background: 'rgba(239, 68, 68, 0.05)',
            color: '#ef3f3f',
            fontSize: 13,
            display: 'flex',
            alignItems: 'center',
            gap: 1.5,
          }}
        >
          <Box sx={{ flex: 1 }}>{list.error}</Box>
          <Button size="small" variant="outlined" color="error" onClick={list.retry}>
            Try again
          </Button>
        </Box>
      )}
      <EndMarker active={list.hasMore && !list.loading && !list.nextFailed} onVisible={list.loadNext} scroller=".sv-page-well" testId="end-marker" />
      {list.loading && (
        <Box data-testid="hands-loading" sx={{ display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 1.5, py: 1.5 }}>
          <CircularProgress size={18} />
          {slow && <SlowNotice text={SLOW_HANDS} />}
        </Box>
      )}
    </Box>
  );

  return (
    <PageFrame
      title="Hands"
      className="track-hands"
      bar={
        <FilterBar
          data={data}
          games={games}
          rooms={rooms}
          onRooms={onRooms}
          period={period}
          onPeriod={onPeriod}
          total={null}
          controls={<MarkedToggle on={marked} onChange={setMarked} />}
        />
      }
      body={body}
    />
  );
}
