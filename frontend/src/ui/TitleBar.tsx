// The frame every page of the main window is built in: a title bar row (the page's bar and the
// window buttons; its free surface drags the window) above a scrolling well holding the page.
import { Box } from '@mui/material';
import { useRef, type ReactNode } from 'react';
import { useWindowHeight, useWindowWidth } from './useWindowSize';
import { startWindowDrag } from './windowDrag';
import { WindowControls } from './WindowControls';

export function TitleBar({ bar, children }: { bar?: ReactNode; children?: ReactNode }) {
  const row = useRef<HTMLDivElement>(null);
  return (
    <Box sx={{ display: 'flex', flexDirection: 'column', flex: 1, minHeight: 0, minWidth: 0 }}>
      <Box
        ref={row}
        className="sv-frame-surface sv-title-bar"
        data-testid="title-bar"
        onMouseDown={(event) => row.current && startWindowDrag(event, row.current)}
        sx={{ display: 'flex', alignItems: 'stretch', minHeight: 44, flex: 'none' }}
      >
        <Box sx={{ flex: 1, minWidth: 0, display: 'flex', alignItems: 'center' }}>{bar}</Box>
        <WindowControls />
      </Box>
      <Box className="sv-page-well" sx={{ flex: 1, minHeight: 0, overflow: 'auto' }}>
        {children}
      </Box>
    </Box>
  );
}

export interface PageTopBarProps {
  center?: ReactNode;
  centerAlign?: 'center' | 'start';
  right?: ReactNode;
  help?: ReactNode;
}

/** The narrow or low window in which a bar keeps only what it must. */
export function isCompactWindow(width: number, height: number): boolean {
  return width < 600 || (height <= 520 && width < 900);
}

export function topBarColumns(hasCenter: boolean, align: 'center' | 'start', compact: boolean): string | null {
  if (compact) return hasCenter ? null : 'minmax(0,1fr) auto';
  if (!hasCenter) return '1fr auto 1fr';
  return align === 'start' ? 'minmax(0,1fr) minmax(0,auto)' : 'minmax(max-content,1fr) minmax(0,auto) minmax(max-content,1fr)';
}

export function PageTopBar({ center, centerAlign = 'center', right, help }: PageTopBarProps) {
  const compact = isCompactWindow(useWindowWidth(), useWindowHeight());
  const hasCenter = center !== undefined && center !== null && center !== false;
  const hasRight = (right !== undefined && right !== null) || (help !== undefined && help !== null);
  if (!hasCenter && !hasRight) return null;
  const columns = topBarColumns(hasCenter, centerAlign, compact);
  if (columns === null) return null;
  const spacer = !compact && !(hasCenter && centerAlign === 'start');
  return (
    <Box data-testid="page-top-bar" sx={{ display: 'grid', gridTemplateColumns: columns, alignItems: 'center', width: '100%', px: 1.5, gap: 1 }}>
      {spacer && <Box />}
      {/* Without centre content its column stays, empty, so the right content keeps to the right. */}
      {hasCenter ? <Box sx={{ minWidth: 0, justifySelf: centerAlign === 'start' ? 'start' : 'center' }}>{center}</Box> : <Box />}
      {(hasRight || !compact) && (
        <Box sx={{ display: 'flex', alignItems: 'center', justifyContent: 'flex-end', gap: 1 }}>
          {right}
          {help}
          <Box />
        </Box>
      )}
    </Box>
  );
}

export interface PageFrameProps {
  title: string;
  bar?: ReactNode;
  body: ReactNode;
  className?: string;
}

/** The data pages' wrapper: their filter bar in the title bar, the body below. The title is not shown. */
export function PageFrame({ title, bar, body, className }: PageFrameProps) {
  return (
    <TitleBar bar={<PageTopBar center={bar} centerAlign="start" />}>
      <Box
        data-page-title={title}
        className={['sv-page-body', className].filter(Boolean).join(' ')}
        sx={{ flex: 1, display: 'flex', flexDirection: 'column', minHeight: 0 }}
      >
        {body}
      </Box>
    </TitleBar>
  );
}
