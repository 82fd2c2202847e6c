// Content drawn whole within the width it is given: when wider, it is drawn smaller, as the overlay
// draws a panel smaller over a smaller table, rather than cut at the sides.
import { Box } from '@mui/material';
import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';

interface Measured {
  room: number;
  width: number;
  height: number;
}

/** The scale at which content of this width fits the room: at most 1, never for an unmeasured box. */
export const fit_scale = (room: number, width: number) => (room > 0 && width > room ? room / width : 1);

export function ShrinkToFit({ children }: { children: ReactNode }) {
  const room = useRef<HTMLDivElement>(null);
  const content = useRef<HTMLDivElement>(null);
  const [measured, setMeasured] = useState<Measured | null>(null);

  // Measured before the first paint and again whenever the room or the content changes size (a
  // new row, the faces arriving); a transform leaves the content's own layout size as it is.
  useLayoutEffect(() => {
    const outer = room.current;
    const inner = content.current;
    if (!outer || !inner) return;
    const measure = () => setMeasured({ room: outer.clientWidth, width: inner.offsetWidth, height: inner.offsetHeight });
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(outer);
    observer.observe(inner);
    return () => observer.disconnect();
  }, []);

  const scale = measured ? fit_scale(measured.room, measured.width) : 1;
  return (
    <Box ref={room} sx={{ width: '100%', minWidth: 0, display: 'flex', justifyContent: 'center' }}>
      <Box sx={{ position: 'relative', flex: 'none' }} style={measured ? { width: measured.width * scale, height: measured.height * scale } : undefined}>
        <Box
          ref={content}
          sx={{ position: 'absolute', left: 0, top: 0, width: 'max-content', transformOrigin: '0 0' }}
          style={scale < 1 ? { transform: `scale(${scale})` } : undefined}
        >
          {children}
        </Box>
      </Box>
    </Box>
  );
}
