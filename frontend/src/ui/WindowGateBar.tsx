// While no signed-in frame is mounted, a bar across the top carries the window buttons and drags.
import { Box } from '@mui/material';
import { useRef } from 'react';
import { useFrameCount } from './frameCount';
import { startWindowDrag } from './windowDrag';
import { WindowControls } from './WindowControls';

export function WindowGateBar() {
  const frames = useFrameCount();
  const bar = useRef<HTMLDivElement>(null);
  if (frames > 0) return null;
  return (
    <Box
      ref={bar}
      data-testid="window-gate-bar"
      onMouseDown={(event) => bar.current && startWindowDrag(event, bar.current)}
      sx={{ position: 'fixed', top: 0, left: 0, right: 0, height: 52, zIndex: 1400, display: 'flex', justifyContent: 'flex-end' }}
    >
      <WindowControls />
    </Box>
  );
}
