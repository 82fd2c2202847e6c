// The frame every page of the main window is built in: a title bar row (the page's bar and the
// window buttons; its free surface drags the window) above a scrolling well holding the page.
import { useRef, type ReactNode } from 'react';
import styles from './TitleBar.module.css';
import { useWindowHeight, useWindowWidth } from './useWindowSize';
import { startWindowDrag } from './windowDrag';
import { WindowControls } from './WindowControls';

export function TitleBar({ bar, children }: { bar?: ReactNode; children?: ReactNode }) {
  const row = useRef<HTMLDivElement>(null);
  return (
    <div className={styles.frame}>
      <div
        ref={row}
        role="presentation"
        className={`sv-frame-surface sv-title-bar ${styles.row}`}
        data-testid="title-bar"
        onMouseDown={(event) => row.current && startWindowDrag(event, row.current)}
      >
        <div className={styles.bar}>{bar}</div>
        <WindowControls />
      </div>
      <div className={`sv-page-well ${styles.well}`}>{children}</div>
    </div>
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
    <div data-testid="page-top-bar" className={styles.topBar} style={{ gridTemplateColumns: columns }}>
      {spacer && <div />}
      {/* Without centre content its column stays, empty, so the right content keeps to the right. */}
      {hasCenter ? <div className={`${styles.topBarCenter}${centerAlign === 'start' ? ` ${styles.topBarStart}` : ''}`}>{center}</div> : <div />}
      {(hasRight || !compact) && (
        <div className={styles.topBarRight}>
          {right}
          {help}
          <div />
        </div>
      )}
    </div>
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
      <div data-page-title={title} className={['sv-page-body', styles.body, className].filter(Boolean).join(' ')}>
        {body}
      </div>
    </TitleBar>
  );
}
