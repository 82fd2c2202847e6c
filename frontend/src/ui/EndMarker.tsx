// The line under a paged list that asks for the next page as it comes near.
import { Box } from '@mui/material';
import { useEffect, useRef } from 'react';

/** The marker asks for the next page this far before it comes into view. */
export const LOOK_AHEAD_PX = 400;

/**
 * Calls `onVisible` while `active` and within LOOK_AHEAD_PX of the view of `scroller` (a selector
 * of the list's scrolling ancestor). The margin is the scrolling area's: a window's margin does
 * not reach past the edge of an area that scrolls on its own.
 */
export function EndMarker({ onVisible, active, scroller, testId }: { onVisible: () => void; active: boolean; scroller: string; testId: string }) {
  const marker = useRef<HTMLDivElement>(null);
  const callback = useRef(onVisible);
  callback.current = onVisible;
  useEffect(() => {
    const node = marker.current;
    if (!node || !active || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver((entries) => entries.some((e) => e.isIntersecting) && callback.current(), {
      root: node.closest<HTMLElement>(scroller),
      rootMargin: `${LOOK_AHEAD_PX}px`,
    });
    observer.observe(node);
    return () => observer.disconnect();
  }, [active, scroller]);
  // A 1 px line ('1px': MUI reads a bare 1 as 100 %).
  return <Box ref={marker} data-testid={testId} sx={{ height: '1px' }} />;
}
