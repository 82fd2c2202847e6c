// The hands drawer: the hands behind a breakdown row, page by page, in the hand list.
import { Box, Button, CircularProgress, Drawer, IconButton, Typography } from '@mui/material';
import { compactCount } from '../../lib/filterTokens';
import { unitOf } from '../../lib/numberText';
import { keyOfSort, nextSort, sortOfKey } from '../handList/handQuery';
import { HandList } from '../handList/HandList';
import { EndMarker } from '../EndMarker';
import type { HandsFilter } from './breakdownTypes';
import type { SpotHands } from './useSpotHands';

/** The drawer's width for a window width. */
export const drawerWidth = (window: number) => (window < 600 ? window : Math.min(window, 1180, Math.max(640, window - 360)));

/** The drawer's scrolling panel. */
const SCROLLER = 'sv-drawer-scroller';

export function SpotHandsPanel({
  filter,
  list,
  windowWidth,
  onClose,
}: {
  filter: HandsFilter | null;
  list: SpotHands;
  windowWidth: number;
  onClose: () => void;
}) {
  const label = filter?.label ?? '';
  const sort = sortOfKey(list.sort);
  return (
    <Drawer
      anchor="right"
      open={filter !== null}
      onClose={onClose}
      slotProps={{ paper: { 'aria-label': `${label} — Hands`, className: SCROLLER, sx: { width: drawerWidth(windowWidth), background: '#fafafa' } } as object }}
    >
      {filter && (
        <Box data-testid="spot-hands" sx={{ display: 'flex', flexDirection: 'column', minHeight: '100%' }}>
          <Box
            sx={{
              display: 'flex',
              alignItems: 'center',
              gap: 1.5,
              px: 2,
              py: 1.5,
              borderBottom: '1px solid #e9e9eb',
              position: 'sticky',
              top: 0,
              background: '#fafafa',
              zIndex: 1,
            }}
          >
            <Typography sx={{ fontWeight: 700 }} noWrap>
              {label}
            </Typography>
            {filter.hands > 0 && (
              <Typography variant="body2" color="text.secondary">
                {`${compactCount(filter.hands)} ${unitOf(filter.hands, 'hand')}`}
              </Typography>
            )}
            <IconButton aria-label="Close hands panel" onClick={onClose} sx={{ ml: 'auto' }}>
              ✕
            </IconButton>
          </Box>
          <Box sx={{ opacity: list.dimmed ? 0.6 : 1, px: 1 }}>
            {list.hands.length > 0 && (
              <HandList rows={list.hands} sort={sort} onSort={(column) => list.setSort(keyOfSort(nextSort(sort, column)))} pool marks={false} layer={1500} />
            )}
            {!list.loading && !list.error && list.hands.length === 0 && (
              <Typography color="text.secondary" sx={{ textAlign: 'center', py: 4 }}>
                No hands found
              </Typography>
            )}
            {list.error && (
              <Box sx={{ display: 'flex', alignItems: 'center', gap: 1, justifyContent: 'center', py: 2 }}>
                <Typography data-testid="drawer-error" sx={{ color: '#ef3f3f', fontSize: 13 }}>
                  {list.error}
                </Typography>
                <Button size="small" onClick={list.retry}>
                  Retry
                </Button>
              </Box>
            )}
            {list.loading && (
              <Box sx={{ display: 'grid', placeItems: 'center', py: 2 }}>
                <CircularProgress size={18} />
              </Box>
            )}
            <EndMarker active={list.more && !list.loading && !list.error} onVisible={list.loadNext} scroller={`.${SCROLLER}`} testId="drawer-end" />
          </Box>
        </Box>
      )}
    </Drawer>
  );
}
