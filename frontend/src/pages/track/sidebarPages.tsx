// One lazily loaded page per sidebar entry: each page is its own chunk, fetched the first time the
// player opens it, so the signed-in frame's own code stays small. A page module default-exports
// its page component; every page gets the same props and takes what it needs.
import { lazy, type ComponentType, type LazyExoticComponent, type ReactNode } from 'react';
import type { Period } from '../../lib/period';
import type { PageKey } from './Sidebar';

export interface SidebarPageProps {
  /** Raised by the frame when the player's data may have changed: the data pages fetch again. */
  epoch: number;
  /** The room filter of the Database and Hands pages (empty: every room). */
  rooms: string[];
  onRooms: (rooms: string[]) => void;
  /** The period of the Database and Hands pages; the setter also stores it. */
  period: Period;
  onPeriod: (period: Period) => void;
  /** What the Database page shows when it counts no hands. */
  noHands: ReactNode;
}

export type SidebarPage = LazyExoticComponent<ComponentType<SidebarPageProps>>;

export const SIDEBAR_PAGES: Record<PageKey, SidebarPage> = {
  database: lazy(() => import('../database/DatabasePage')),
  hands: lazy(() => import('../hands/HandsPage')),
  tables: lazy(() => import('../tables/TablesPage')),
  hud: lazy(() => import('../hudEditor/HudEditorPage')),
  hearth: lazy(() => import('../hearth/HearthPage')),
  feedback: lazy(() => import('../feedback/FeedbackPage')),
};
