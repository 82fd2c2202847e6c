// One lazily loaded page per sidebar entry: each page is its own chunk, fetched the first time the
// player opens it, so the signed-in frame's own code stays small. A page module default-exports
// its page component; every page gets the same props and takes what it needs.
import { lazy, type ComponentType, type LazyExoticComponent } from 'react';
import type { SidebarPageProps } from '../../ui/sidebarPage';
import type { PageKey } from './Sidebar';

export type SidebarPage = LazyExoticComponent<ComponentType<SidebarPageProps>>;

export const SIDEBAR_PAGES: Record<PageKey, SidebarPage> = {
  database: lazy(() => import('../database/DatabasePage')),
  hands: lazy(() => import('../hands/HandsPage')),
  tables: lazy(() => import('../tables/TablesPage')),
  hud: lazy(() => import('../hudEditor/HudEditorPage')),
  hearth: lazy(() => import('../hearth/HearthPage')),
  feedback: lazy(() => import('../feedback/FeedbackPage')),
};
