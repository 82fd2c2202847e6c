// While no signed-in frame is mounted, a bar across the top carries the window buttons and drags.
import { useRef, type CSSProperties } from 'react';
import { useFrameCount } from './frameCount';
import { startWindowDrag } from './windowDrag';
import { WindowControls } from './WindowControls';

// A plain style: the bar is drawn in the window's first frame, before the theme's components.
const BAR: CSSProperties = { position: 'fixed', top: 0, left: 0, right: 0, height: 52, zIndex: 1400, display: 'flex', justifyContent: 'flex-end' };

export function WindowGateBar() {
  const frames = useFrameCount();
  const bar = useRef<HTMLDivElement>(null);
  if (frames > 0) return null;
  return (
    <div ref={bar} role="presentation" data-testid="window-gate-bar" onMouseDown={(event) => bar.current && startWindowDrag(event, bar.current)} style={BAR}>
      <WindowControls />
    </div>
  );
}
