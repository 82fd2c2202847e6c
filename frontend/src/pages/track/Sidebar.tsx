// The sidebar: brand, page entries, import entries, account, version and the collapse button.
import { useRef, type ComponentType, type ReactNode } from 'react';
import { BrandLockup } from '../../ui/Brand';
import {
  BubbleIcon,
  ChevronLeftIcon,
  ChevronRightIcon,
  CloudUpIcon,
  FolderIcon,
  GridIcon,
  ListIcon,
  ReportIcon,
  SlidersIcon,
  TrophyIcon,
} from '../../ui/icons';
import { LateTooltip } from '../../ui/LateTooltip';
import { PlainButton } from '../../ui/PlainButton';
import { startWindowDrag } from '../../ui/windowDrag';
import styles from './frame.module.css';

export type PageKey = 'database' | 'hands' | 'tables' | 'hud' | 'hearth' | 'feedback';

export const ENTRIES: Array<{ key: PageKey; label: string; icon: ComponentType<{ fontSize?: 'small'; color?: 'primary' }> }> = [
  { key: 'database', label: 'Database', icon: ReportIcon },
  { key: 'hands', label: 'Hands', icon: ListIcon },
  { key: 'tables', label: 'Tables', icon: GridIcon },
  { key: 'hud', label: 'HUD', icon: SlidersIcon },
  { key: 'hearth', label: 'Hearth', icon: TrophyIcon },
  { key: 'feedback', label: 'Feedback', icon: BubbleIcon },
];

/** Expanded when the player chose so, else while the window is at least 960 px wide. */
export const sidebarExpanded = (choice: boolean | null, windowWidth: number) => choice ?? windowWidth >= 960;

function Entry(props: {
  label: string;
  icon: ReactNode;
  selected: boolean;
  expanded: boolean;
  disabled?: boolean;
  onClick: (event: React.MouseEvent<HTMLElement>) => void;
}) {
  const button = (
    <PlainButton
      className={`sv-nav-entry ${styles.navEntry}${props.expanded ? '' : ` ${styles.navEntryCollapsed}`}${props.selected ? ` Mui-selected ${styles.navEntrySelected}` : ''}`}
      aria-label={props.label}
      aria-current={props.selected ? 'page' : undefined}
      disabled={props.disabled}
      onClick={props.onClick}
    >
      {props.icon}
      {props.expanded && (
        <p className={`sv-nav-label ${styles.text} ${styles.navLabel}${props.selected ? ` ${styles.navLabelSelected}` : ''}`}>{props.label}</p>
      )}
    </PlainButton>
  );
  return props.expanded ? (
    button
  ) : (
    <LateTooltip title={props.label} placement="right">
      {button}
    </LateTooltip>
  );
}

export interface SidebarProps {
  expanded: boolean;
  page: PageKey;
  onPage: (page: PageKey) => void;
  autoImportOpen: boolean;
  onAutoImport: (anchor: HTMLElement) => void;
  onImport: () => void;
  account: ReactNode;
  version: string;
  update: ReactNode;
  onToggle: () => void;
}

export function Sidebar(props: SidebarProps) {
  const brand = useRef<HTMLDivElement>(null);
  return (
    <nav data-testid="sidebar" data-expanded={props.expanded} className={`sv-frame-surface ${styles.sidebar}`}>
      <div ref={brand} role="presentation" onMouseDown={(event) => brand.current && startWindowDrag(event, brand.current)} className={styles.sidebarBrand}>
        <BrandLockup collapsed={!props.expanded} />
      </div>
      <div className={styles.sidebarEntries}>
        {ENTRIES.map(({ key, label, icon: Icon }) => (
          <Entry
            key={key}
            label={label}
            icon={<Icon fontSize="small" color={props.page === key ? 'primary' : undefined} />}
            selected={props.page === key}
            expanded={props.expanded}
            onClick={() => props.onPage(key)}
          />
        ))}
      </div>
      <div className={`${styles.sidebarEntries} ${styles.sidebarTools}`}>
        <Entry
          label="Auto import"
          icon={<FolderIcon fontSize="small" color={props.autoImportOpen ? 'primary' : undefined} />}
          selected={props.autoImportOpen}
          expanded={props.expanded}
          onClick={(event) => props.onAutoImport(event.currentTarget)}
        />
        <Entry label="Import hands" icon={<CloudUpIcon fontSize="small" />} selected={false} expanded={props.expanded} onClick={props.onImport} />
        {props.account}
        <div className={styles.sidebarFoot}>
          {props.expanded && (
            <div className={styles.sidebarVersionRow}>
              {props.version !== '' && <p data-testid="version" className={`${styles.text} ${styles.version}`}>{`v${props.version}`}</p>}
              {props.update}
            </div>
          )}
          <LateTooltip title={props.expanded ? 'Collapse sidebar' : 'Expand sidebar'} placement="right">
            <PlainButton
              aria-label={props.expanded ? 'Collapse sidebar' : 'Expand sidebar'}
              title={props.expanded ? 'Collapse sidebar' : 'Expand sidebar'}
              onClick={props.onToggle}
              className={styles.sidebarToggle}
            >
              {props.expanded ? <ChevronLeftIcon fontSize="small" /> : <ChevronRightIcon fontSize="small" />}
            </PlainButton>
          </LateTooltip>
        </div>
      </div>
    </nav>
  );
}
