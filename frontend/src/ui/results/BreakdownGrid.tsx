// The breakdown tables under the curve: results by stake (or buy-in), by stack and by session,
// one tab at a time (the tab chosen is stored), each row able to limit the curve or list its hands.
import { Box, Button, ListItemIcon, Menu, MenuItem, ToggleButton, ToggleButtonGroup, Tooltip } from '@mui/material';
import { memo, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { readViewerPref, saveViewerPref } from '../../lib/viewerPrefs';
import { sessionLevels, sessionTable, stakeTable, type Mode } from './breakdown';
import type { ChartRow, HandsFilter, ResultNode, ResultRow } from './breakdownTypes';
import { amountColour, evWinRate, handsText, nodeTooltip, percentText, rateText, winRate, wonText } from './formats';
import { HierarchicalTreeGrid, type TreeColumn, type TreeView } from '../HierarchicalTreeGrid';

export type Tab = 'stakes' | 'stacks' | 'sessions';

export interface BreakdownGridProps {
  stakeRows: ResultRow[];
  stackRows: ResultRow[];
  sessionRows: ResultRow[];
  tournament: boolean;
  firstTab: Tab;
  tabKey: string;
  pickedId: string | null;
  drawerId: string | null;
  onPick: (row: ChartRow | null) => void;
  onHands: (filter: HandsFilter | null) => void;
  /** Where the title bar sticks: under the curve card. */
  stickyTop?: number;
}

const tabsOf = (tournament: boolean): Array<[Tab, string]> =>
  tournament
    ? [
        ['stakes', 'Buy-ins'],
        ['stacks', 'Stacks'],
      ]
    : [
        ['stakes', 'Stakes'],
        ['stacks', 'Stacks'],
        ['sessions', 'Sessions'],
      ];

const Bars = ({ n }: { n: number }) => (
  <svg width={14} height={14} viewBox="0 0 14 14" aria-hidden="true">
    {Array.from({ length: n }, (_, i) => (
      <rect key={i} x={1} y={1 + i * (12 / n) + 0.5} width={12} height={Math.max(1.5, 12 / n - 2)} rx={0.75} fill="currentColor" />
    ))}
  </svg>
);

const MODES: Array<[Mode, number, string]> = [
  ['raw', 4, 'Raw — every stake × game type on its own row'],
  ['grouped', 3, 'Grouped — stakes, game types inside'],
  ['abstract', 2, 'Abstract — stake tiers, stakes inside'],
];

/** The chosen tab: the scope's first, replaced by the stored one once read; a read that comes too late is dropped. */
function useStoredTab(tabKey: string, firstTab: Tab, offered: Tab[]): [Tab, (t: Tab) => void] {
  const [chosen, setChosen] = useState<{ key: string; first: Tab; tab: Tab }>({ key: tabKey, first: firstTab, tab: firstTab });
  const choiceMade = useRef(false);
  if (chosen.key !== tabKey || chosen.first !== firstTab) setChosen({ key: tabKey, first: firstTab, tab: firstTab });

  useEffect(() => {
    choiceMade.current = false;
    let current = true;
    void readViewerPref(tabKey).then((read) => {
      if (!current || choiceMade.current) return;
      if (!read.ok) {
        console.error(`[BreakdownGrid] tab not read: ${tabKey}`, read.error);
        return;
      }
      if (read.value === 'stakes' || read.value === 'stacks' || read.value === 'sessions') {
        const tab = read.value;
        setChosen((c) => (c.key === tabKey ? { ...c, tab } : c));
      }
    });
    return () => {
      current = false;
    };
  }, [tabKey]);

  const choose = useCallback(
    (tab: Tab) => {
      choiceMade.current = true;
      setChosen((c) => ({ ...c, tab }));
      void saveViewerPref(tabKey, tab);
    },
    [tabKey],
  );
  const tab = chosen.key === tabKey && offered.includes(chosen.tab) ? chosen.tab : offered[0];
  return [tab, choose];
}

// Not redrawn when only the curve changes (a legend click, a unit switch): its props stay the same then.
export const BreakdownGrid = memo(function BreakdownGrid({
  stakeRows,
  stackRows,
  sessionRows,
  tournament,
  firstTab,
  tabKey,
  pickedId,
  drawerId,
  onPick,
  onHands,
  stickyTop = 300,
}: BreakdownGridProps) {
  const tabs = tabsOf(tournament);
  const [tab, choose] = useStoredTab(
    tabKey,
    firstTab,
    tabs.map(([t]) => t),
  );
  const [modes, setModes] = useState<Record<'stakes' | 'stacks', Mode>>({ stakes: 'abstract', stacks: 'abstract' });
  const [menu, setMenu] = useState<HTMLElement | null>(null);
  // Each table keeps its own sort and open rows while the dashboard lives: a table shown again
  // after another tab comes back as the player left it.
  const views = useRef<Partial<Record<Tab, TreeView>>>({});
  const keepView = useCallback(
    (view: TreeView) => {
      views.current[tab] = view;
    },
    [tab],
  );

  const nodes = useMemo(() => {
    if (tab === 'sessions') return sessionTable(sessionRows);
    return stakeTable(tab === 'stakes' ? stakeRows : stackRows, modes[tab]);
  }, [tab, stakeRows, stackRows, sessionRows, modes]);

  const columns = useMemo<TreeColumn<ResultNode>[]>(() => {
    // A plain span with its colour: a long list draws four of these per row.
    const amount = (text: string, value: number) => <span style={{ color: amountColour(value) }}>{text}</span>;
    return [
      {
        id: 'stake',
        header: 'Stake',
        share: 0.24,
        cell: (n) => <LabelCell node={n} pickedId={pickedId} drawerId={drawerId} onHands={onHands} />,
      },
      { id: 'hands', header: 'Hands', share: 0.09, align: 'right', cell: (n) => handsText(n.hands), sortValue: (n) => n.hands },
      { id: 'vpip', header: 'VPIP', share: 0.08, align: 'right', cell: (n) => percentText(n.vpip), sortValue: (n) => n.vpip },
      { id: 'pfr', header: 'PFR', share: 0.08, align: 'right', cell: (n) => percentText(n.pfr), sortValue: (n) => n.pfr },
      {
        id: 'won',
        header: 'Won',
        share: 0.13,
        align: 'right',
        cell: (n) => amount(wonText(n.won, n.won_bb, n.currency), n.currency ? n.won : n.won_bb),
        sortValue: (n) => n.won_bb,
      },
      {
        id: 'won_ev',
        header: 'Won EV',
        share: 0.13,
        align: 'right',
        cell: (n) => amount(wonText(n.won_ev, n.won_ev_bb, n.currency), n.currency ? n.won_ev : n.won_ev_bb),
        sortValue: (n) => n.won_ev_bb,
      },
      { id: 'rate', header: 'Win Rate', share: 0.125, align: 'right', cell: (n) => amount(rateText(winRate(n), 'bb/100'), winRate(n)), sortValue: winRate },
      {
        id: 'rate_ev',
        header: 'Win Rate EV',
        share: 0.125,
        align: 'right',
        cell: (n) => amount(rateText(evWinRate(n), 'evbb/100'), evWinRate(n)),
        sortValue: evWinRate,
      },
    ];
  }, [pickedId, drawerId, onHands]);

  const tabLabel = tabs.find(([t]) => t === tab)?.[1] ?? '';
  const title = (
    <>
      <Button aria-label="Breakdown" aria-haspopup="menu" onClick={(e) => setMenu(e.currentTarget)} sx={{ fontWeight: 600, color: 'text.primary' }}>
        {tabLabel} ▾
      </Button>
      <Menu anchorEl={menu} open={menu !== null} onClose={() => setMenu(null)} autoFocus>
        {tabs.map(([t, label]) => (
          <MenuItem
            key={t}
            selected={t === tab}
            autoFocus={t === tab}
            onClick={() => {
              setMenu(null);
              choose(t);
            }}
          >
            <ListItemIcon sx={{ minWidth: 24 }}>{t === tab ? '✓' : ''}</ListItemIcon>
            {label}
          </MenuItem>
        ))}
      </Menu>
      {tab !== 'sessions' && (
        <ToggleButtonGroup size="small" exclusive value={modes[tab]} onChange={(_, mode: Mode | null) => mode && setModes((m) => ({ ...m, [tab]: mode }))}>
          {MODES.map(([mode, bars, tip]) => (
            <Tooltip key={mode} title={tip}>
              <ToggleButton value={mode} aria-label={tip} sx={{ py: 0.5, px: 0.75 }}>
                <Bars n={bars} />
              </ToggleButton>
            </Tooltip>
          ))}
        </ToggleButtonGroup>
      )}
    </>
  );

  return (
    <Box sx={labelCells}>
      <HierarchicalTreeGrid
        key={tab}
        initialView={views.current[tab]}
        onViewChange={keepView}
        testId="breakdown"
        rows={nodes}
        getId={getNodeId}
        getChildren={getNodeChildren}
        columns={columns}
        title={title}
        emptyText={tab === 'sessions' ? 'No sessions' : 'No hands'}
        levels={tab === 'sessions' ? sessionLevels(sessionRows) : undefined}
        pinned={isSummary}
        stickyTop={stickyTop}
        onRowClick={(n) => onPick(!n.chartRow || n.chartRow.id === pickedId ? null : n.chartRow)}
      />
    </Box>
  );
});

const getNodeId = (n: ResultNode) => n.id;
const getNodeChildren = (n: ResultNode) => n.children;
const isSummary = (n: ResultNode) => n.kind === 'total';

/**
 * The label cells' text and hands button, styled once for the table: a long list draws dozens of
 * them at a time, and a plain element costs far less to make than a typography or icon button.
 */
const labelCells = {
  '& .node-label': {
    typography: 'body1',
    fontSize: 13,
    fontWeight: 700,
    color: 'text.primary',
    minWidth: 0,
    overflow: 'hidden',
    textOverflow: 'ellipsis',
    whiteSpace: 'nowrap',
  },
  '& .node-label.game': { fontWeight: 400, color: '#5c5c66' },
  '& .node-label.picked': { color: '#bf3b03' },
  '& .node-hands': {
    display: 'inline-flex',
    alignItems: 'center',
    justifyContent: 'center',
    flex: 'none',
    ml: 0.5,
    p: 0.25,
    border: 0,
    borderRadius: '50%',
    background: 'transparent',
    color: 'text.secondary',
    cursor: 'pointer',
    opacity: 0,
    transition: 'background-color 150ms cubic-bezier(0.4, 0, 0.2, 1)',
    '&:hover': { backgroundColor: 'action.hover' },
    '@media (hover: none)': { opacity: 1 },
  },
  '& .node-hands.active': { color: '#bf3b03' },
} as const;

function LabelCell({
  node,
  pickedId,
  drawerId,
  onHands,
}: {
  node: ResultNode;
  pickedId: string | null;
  drawerId: string | null;
  onHands: (f: HandsFilter | null) => void;
}) {
  const picked = node.chartRow ? node.chartRow.id === pickedId : node.kind === 'total' && pickedId === null;
  const showing = drawerId === node.handsFilter.id;
  const name = `View hands for ${node.label}`;
  return (
    <>
      <Tooltip title={nodeTooltip(node)}>
        <span data-testid="node-label" data-picked={picked} className={`node-label${node.kind === 'game' ? ' game' : ''}${picked ? ' picked' : ''}`}>
          {node.label}
        </span>
      </Tooltip>
      {node.hands > 0 && (
        <Tooltip title={name}>
          <button
            type="button"
            aria-label={name}
            aria-pressed={showing}
            className={`node-hands tree-row-action${showing ? ' active' : ''}`}
            onClick={(e) => {
              e.stopPropagation();
              onHands(showing ? null : node.handsFilter);
            }}
          >
            <svg width={14} height={14} viewBox="0 0 24 24" aria-hidden="true">
              <path d="M9 6h11M9 12h11M9 18h11M4.5 6h.01M4.5 12h.01M4.5 18h.01" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" />
            </svg>
          </button>
        </Tooltip>
      )}
    </>
  );
}
