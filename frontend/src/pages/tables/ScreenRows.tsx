// One row per screen: its number, its size and the choice of how many tables it holds.
import { Box, ToggleButton, ToggleButtonGroup, Typography } from '@mui/material';
import { memo } from 'react';
import { COUNTS, countLabel, screenSize, shownCount, type Grid, type NumberedScreen } from './tablesView';

export interface ScreenRowsProps {
  screens: NumberedScreen[];
  grid: Grid;
  onCount: (key: string, count: number) => void;
}

export const ScreenRows = memo(function ScreenRows({ screens, grid, onCount }: ScreenRowsProps) {
  return (
    <Box sx={{ display: 'flex', flexDirection: 'column', gap: 1, mt: 2 }}>
      {screens.map((screen) => (
        <Box key={screen.key} data-testid="screen-row" data-key={screen.key} sx={{ display: 'flex', alignItems: 'center', gap: 2, flexWrap: 'wrap' }}>
          <Typography sx={{ fontWeight: 600, width: 20 }}>{screen.number}</Typography>
          <Typography data-testid="screen-size" sx={{ fontSize: 13, color: 'text.secondary', minWidth: 150 }}>
            {screenSize(screen)}
          </Typography>
          <ToggleButtonGroup
            exclusive
            size="small"
            aria-label={`Tables on screen ${screen.number}`}
            value={shownCount(grid, screen.key)}
            // The highlighted count answers null: nothing changes.
            onChange={(_, count: number | null) => count !== null && onCount(screen.key, count)}
          >
            {COUNTS.map((count) => (
              <ToggleButton key={count} value={count} sx={{ minWidth: 40, py: 0.25, fontSize: 13 }}>
                {countLabel(count)}
              </ToggleButton>
            ))}
          </ToggleButtonGroup>
        </Box>
      ))}
    </Box>
  );
});
