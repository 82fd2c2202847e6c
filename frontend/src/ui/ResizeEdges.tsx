// Thin handles along the undecorated window's edges and corners; a press hands the resize to the
// window manager. Hidden while maximised (a maximised window is not resized from its edges).
import { useEffect, useState, type CSSProperties } from 'react';
import { windowControls, type ResizeEdge } from '../lib/shell';

const EDGE = 5;
const CORNER = 10;

// Plain styles: the handles are drawn in the window's first frame, before the theme's components.
const handles: Array<{ edge: ResizeEdge; cursor: string; place: CSSProperties }> = [
  { edge: 'North', cursor: 'n-resize', place: { top: 0, left: CORNER, right: CORNER, height: EDGE } },
  { edge: 'South', cursor: 's-resize', place: { bottom: 0, left: CORNER, right: CORNER, height: EDGE } },
  { edge: 'West', cursor: 'w-resize', place: { left: 0, top: CORNER, bottom: CORNER, width: EDGE } },
  { edge: 'East', cursor: 'e-resize', place: { right: 0, top: CORNER, bottom: CORNER, width: EDGE } },
  { edge: 'NorthWest', cursor: 'nw-resize', place: { top: 0, left: 0, width: CORNER, height: CORNER } },
  { edge: 'NorthEast', cursor: 'ne-resize', place: { top: 0, right: 0, width: CORNER, height: CORNER } },
  { edge: 'SouthWest', cursor: 'sw-resize', place: { bottom: 0, left: 0, width: CORNER, height: CORNER } },
  { edge: 'SouthEast', cursor: 'se-resize', place: { bottom: 0, right: 0, width: CORNER, height: CORNER } },
];

export function ResizeEdges() {
  const [maximised, setMaximised] = useState(false);
  useEffect(() => {
    let live = true;
    const read = () =>
      void windowControls.isMaximized().then(
        (m) => live && setMaximised(Boolean(m)),
        () => undefined,
      );
    read();
    window.addEventListener('resize', read);
    return () => {
      live = false;
      window.removeEventListener('resize', read);
    };
  }, []);
  if (maximised) return null;
  return (
    <>
      {handles.map(({ edge, cursor, place }) => (
        <div
          key={edge}
          role="presentation"
          data-resize-edge={edge}
          onMouseDown={(event) => {
            if (event.button !== 0) return;
            event.preventDefault();
            windowControls.startResizeDragging(edge).catch(() => undefined);
          }}
          style={{ position: 'fixed', zIndex: 1500, cursor, ...place }}
        />
      ))}
    </>
  );
}
