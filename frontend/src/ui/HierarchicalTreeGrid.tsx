// A tree table: rows with sub-rows opened by id, three-state sorting among siblings with pinned
// rows kept first, depth controls, a title bar that sticks under the content above it, and long
// lists drawn a screenful at a time. TanStack Table keeps what is open and the sort and makes the
// rows drawn; which records are shown, and in which order, is worked out as plain lines, since the
// table's row models make a row object for each of thousands of records when a screenful is drawn.
// Drawn with MUI's table parts; the body's rows are plain table rows styled once for the whole
// table, since a long list redraws dozens of them at a time.
import { Box, Button, ButtonBase, Table, TableBody, TableCell, TableRow } from '@mui/material';
import { createRow, getCoreRowModel, useReactTable, type ColumnDef, type ExpandedState, type Row } from '@tanstack/react-table';
import { useVirtualizer } from '@tanstack/react-virtual';
import {
  memo,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type ReactElement,
  type ReactNode,
  type UIEvent,
} from 'react';
import { columnWidths, deepestLevel, nextSort, openDownTo } from './treeLayout';
import { openLines, siblingOrder } from './treeRowModels';
import { useElementWidth } from '../lib/useElementWidth';

export interface TreeColumn<T> {
  id: string;
  header: string;
  /** Share of the table width. */
  share: number;
  align?: 'left' | 'right';
  cell: (row: T) => ReactNode;
  /** Sortable when given: numbers compare by value, texts in the locale's order. */
  sortValue?: (row: T) => number | string;
}

/** What the player made of a table: the open rows, the depth control's level and the sort. */
export interface TreeView {
  expanded: ExpandedState;
  depth: number;
  sort: { id: string; desc: boolean } | null;
}

export interface HierarchicalTreeGridProps<T> {
  rows: T[];
  getId: (row: T) => string;
  getChildren: (row: T) => T[];
  /** The first column holds the tree: indentation and the open/close chevron come before its cell. */
  columns: TreeColumn<T>[];
  /** The title bar's left part (after the accent mark). */
  title: ReactNode;
  emptyText: string;
  /** The deepest level a row sits at, when the caller knows it without making every row's children; else found from the rows. */
  levels?: number;
  /** Rows that stay first whatever the sort. */
  pinned?: (row: T) => boolean;
  onRowClick?: (row: T) => void;
  /** Where the title bar sticks, from the top of the scroll area. */
  stickyTop?: number;
  /** The table is at least this wide; a narrower card scrolls it sideways. */
  minWidth?: number;
  /** Lists longer than this are drawn a screenful at a time. */
  virtualFrom?: number;
  testId?: string;
  /** The view the table starts from (a caller showing several tables in turn gives each back its own). */
  initialView?: TreeView;
  /** Told every view the player makes. */
  onViewChange?: (view: TreeView) => void;
}

const TITLE_HEIGHT = 48;
/** A line of headers of its own, under the controls. */
const HEAD_HEIGHT = 32;
const ROW_HEIGHT = 41;

/** The body's rows, cells and open/close buttons, as MUI's small table cells and icon buttons look. */
const bodyRows = {
  '& tr.tree-row': { color: 'inherit', verticalAlign: 'middle', outline: 0, cursor: 'pointer', height: ROW_HEIGHT },
  '& tr.tree-row:hover': { backgroundColor: 'action.hover' },
  // A row's action shows while the pointer is over the row, and while the keyboard is on it: it is
  // only see-through otherwise, so that Tab still reaches it.
  '& tr.tree-row:hover .tree-row-action, & .tree-row-action:focus-visible, & .tree-row-action.active': { opacity: 1 },
  '& td.tree-cell': {
    typography: 'body2',
    verticalAlign: 'inherit',
    borderBottom: '1px solid',
    borderColor: 'divider',
    textAlign: 'left',
    padding: '6px 16px',
    color: 'text.primary',
    whiteSpace: 'nowrap',
    overflow: 'hidden',
    textOverflow: 'ellipsis',
  },
  '& td.tree-right': { textAlign: 'right' },
  '& .tree-first': { display: 'flex', alignItems: 'center', minWidth: 0 },
  '& .tree-toggle-room': { display: 'block', width: 22, flex: 'none' },
  '& .tree-toggle': {
    display: 'inline-flex',
    alignItems: 'center',
    justifyContent: 'center',
    flex: 'none',
    width: 22,
    height: 22,
    m: 0,
    p: 0,
    border: 0,
    borderRadius: '50%',
    background: 'transparent',
    color: 'action.active',
    fontSize: 12,
    cursor: 'pointer',
    userSelect: 'none',
    transition: 'background-color 150ms cubic-bezier(0.4, 0, 0.2, 1)',
    '&:hover': { backgroundColor: 'action.hover' },
  },
} as const;

const neverPinned = () => false;

const scrollParent = (element: HTMLElement | null): HTMLElement | null => {
  for (let e = element?.parentElement ?? null; e; e = e.parentElement) {
    const { overflowY } = getComputedStyle(e);
    if (overflowY === 'auto' || overflowY === 'scroll') return e;
  }
  return null;
};

const activate = (event: KeyboardEvent, act: () => void) => {
  if (event.key === 'Enter' || event.key === ' ') {
    event.preventDefault();
    act();
  }
};

export function HierarchicalTreeGrid<T>({
  rows,
  getId,
  getChildren,
  columns,
  title,
  emptyText,
  levels,
  pinned = neverPinned,
  onRowClick,
  stickyTop = 0,
  minWidth = 900,
  virtualFrom = 200,
  testId,
  initialView,
  onViewChange,
}: HierarchicalTreeGridProps<T>) {
  const card = useRef<HTMLDivElement>(null);
  const body = useRef<HTMLTableSectionElement>(null);
  const [, cardWidth] = useElementWidth(card);
  // As wide as the card: the headers after the first stand right-aligned over their columns.
  const wide = cardWidth >= minWidth;
  const narrowWindow = typeof window !== 'undefined' && window.innerWidth < 600;
  const widths = columnWidths(
    cardWidth,
    columns.map((c) => c.share),
    minWidth,
  );
  const tableWidth = widths.reduce((a, b) => a + b, 0);

  const [expanded, setExpanded] = useState<ExpandedState>(initialView?.expanded ?? {});
  const [depth, setDepth] = useState(initialView?.depth ?? 0);
  const [sort, setSort] = useState<TreeView['sort']>(initialView?.sort ?? null);
  const viewChanged = useRef(onViewChange);
  useLayoutEffect(() => {
    viewChanged.current = onViewChange;
  });
  useEffect(() => {
    viewChanged.current?.({ expanded, depth, sort });
  }, [expanded, depth, sort]);

  const shape = useMemo(() => ({ getId, getChildren }), [getId, getChildren]);
  const deepest = useMemo(() => (levels !== undefined ? Math.min(levels, 3) : deepestLevel(rows, shape)), [levels, rows, shape]);
  const hasChildren = deepest > 0;
  const isOpen = useMemo(() => {
    if (expanded === true) return () => true;
    return Object.values(expanded).some(Boolean) ? (row: T) => expanded[getId(row)] === true : null;
  }, [expanded, getId]);

  const columnDefs = useMemo<ColumnDef<T>[]>(
    () => columns.map((c) => ({ id: c.id, accessorFn: (row: T) => (c.sortValue ? c.sortValue(row) : null), enableSorting: !!c.sortValue })),
    [columns],
  );
  // The table treats a new sorting array as a new sort: it must keep its identity between renders.
  const sorting = useMemo(() => (sort ? [sort] : []), [sort]);
  const table = useReactTable<T>({
    data: rows,
    columns: columnDefs,
    getRowId: (row) => getId(row),
    state: { expanded, sorting },
    onExpandedChange: setExpanded,
    // Opening and sorting are applied to the lines below, not by the table's row models.
    manualExpanding: true,
    manualSorting: true,
    getRowCanExpand: (row) => getChildren(row.original).length > 0,
    // Nothing is paged: a page-index reset on every new row model would only set state in a loop.
    autoResetPageIndex: false,
    getCoreRowModel: getCoreRowModel(),
  });

  const sortValue = sort ? columns.find((c) => c.id === sort.id)?.sortValue : undefined;
  const desc = sort?.desc ?? false;
  const lines = useMemo(
    () => openLines(rows, getChildren, isOpen, sortValue ? (siblings) => siblingOrder(siblings, sortValue, desc, pinned) : null),
    [rows, getChildren, isOpen, sortValue, desc, pinned],
  );
  // A drawn line's row, made once per record and kept while the record sits at the same place in the tree.
  const [made] = useState(() => new WeakMap<object, Row<T>>());
  const rowOf = (line: number): Row<T> => {
    const original = lines.records[line];
    const id = getId(original);
    const depth = lines.depths[line];
    const parent = lines.parents[line];
    const parentId = parent >= 0 ? getId(lines.records[parent]) : undefined;
    let row = made.get(original as object);
    if (!row || row.id !== id || row.depth !== depth || row.parentId !== parentId) {
      row = createRow(table, id, original, lines.indexes[line], depth, [], parentId);
      made.set(original as object, row);
    }
    return row;
  };
  const count = lines.records.length;

  const toggle = useCallback((row: Row<T>) => {
    setDepth(0);
    row.toggleExpanded();
  }, []);
  // The latest click handler, read when a row is clicked: the drawn rows keep theirs between redraws.
  const rowClick = useRef(onRowClick);
  useLayoutEffect(() => {
    rowClick.current = onRowClick;
  });
  const click = useCallback(
    (row: Row<T>) => {
      if (row.getCanExpand()) toggle(row);
      rowClick.current?.(row.original);
    },
    [toggle],
  );

  // The strip of headers over a table scrolled sideways follows it, without a redraw.
  const headStrip = useRef<HTMLDivElement>(null);
  const followSideways = useCallback((event: UIEvent<HTMLDivElement>) => {
    if (headStrip.current) headStrip.current.style.transform = `translateX(${-event.currentTarget.scrollLeft}px)`;
  }, []);

  const virtual = count > virtualFrom;
  const [scroller, setScroller] = useState<HTMLElement | null>(null);
  useEffect(() => setScroller(scrollParent(card.current)), []);
  // Where the body starts in the scroll area, read once a redraw is in the page (its layout is due
  // for the frame anyway): read while drawing, it would lay the page out before each redraw.
  const [scrollMargin, setScrollMargin] = useState(0);
  useLayoutEffect(() => {
    if (!body.current || !scroller) return;
    const margin = body.current.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop;
    setScrollMargin((m) => (m === margin ? m : margin));
    // Read again when what sits above the body may have changed: the title bar's lines, or the lines drawn.
  }, [scroller, wide, cardWidth, count]);
  const virtualizer = useVirtualizer({
    count: virtual ? count : 0,
    getScrollElement: () => scroller,
    estimateSize: () => ROW_HEIGHT,
    // A few rows beyond each edge: enough for a wheel step, few enough to keep a redraw short.
    overscan: 4,
    scrollMargin,
  });
  const items = virtual ? virtualizer.getVirtualItems() : [];
  const shown: Array<Row<T>> = virtual ? items.map((i) => rowOf(i.index)) : Array.from({ length: count }, (_, line) => rowOf(line));
  const firstLine = virtual && items.length > 0 ? items[0].index : 0;
  const padTop = virtual && items.length > 0 ? items[0].start - virtualizer.options.scrollMargin : 0;
  const padBottom = virtual && items.length > 0 ? virtualizer.getTotalSize() - (items[items.length - 1].end - virtualizer.options.scrollMargin) : 0;

  const headerLabel = (c: TreeColumn<T>) => {
    if (!c.sortValue) return c.header;
    const state = sort?.id === c.id ? (sort.desc ? 'descending' : 'ascending') : 'none';
    return (
      <ButtonBase
        aria-sort={state}
        data-testid={`sort-${c.id}`}
        onClick={() => setSort((s) => nextSort(s, c.id))}
        onKeyDown={(e) => activate(e, () => setSort((s) => nextSort(s, c.id)))}
        sx={{ font: 'inherit', color: 'inherit', letterSpacing: 'inherit', textTransform: 'inherit', gap: 0.5 }}
      >
        {c.header}
        {state === 'ascending' ? ' ▲' : state === 'descending' ? ' ▼' : ''}
      </ButtonBase>
    );
  };
  const headText = { fontSize: 12, fontWeight: 600, textTransform: 'uppercase', letterSpacing: '0.05em', color: 'text.secondary' } as const;

  // The headers stand in the title bar, each over its own column: after the controls on the same
  // line when both fit, else on a line of their own (never squeezed, so never off their columns).
  // A narrow card scrolls the table sideways under a strip of every header that follows it.
  const headCell = (c: TreeColumn<T>, i: number, align: 'left' | 'right') => (
    <Box
      key={c.id}
      data-column-head={c.id}
      data-column-index={i}
      sx={{
        ...headText,
        width: widths[i],
        flex: 'none',
        display: 'flex',
        alignItems: 'center',
        justifyContent: align === 'right' ? 'flex-end' : 'flex-start',
        px: 2,
        boxSizing: 'border-box',
        whiteSpace: 'nowrap',
      }}
    >
      {headerLabel(c)}
    </Box>
  );

  return (
    <Box ref={card} data-testid={testId} sx={{ position: 'relative' }}>
      <Box
        data-testid="tree-title-bar"
        sx={{
          position: 'sticky',
          top: stickyTop,
          zIndex: 3,
          display: 'flex',
          flexWrap: 'wrap',
          alignItems: 'stretch',
          px: 1.5,
          background: '#fafafa',
          borderBottom: '1px solid #e9e9eb',
        }}
      >
        <Box
          data-testid="tree-controls"
          sx={{
            display: 'flex',
            flexWrap: 'wrap',
            alignItems: 'center',
            columnGap: 1,
            minHeight: TITLE_HEIGHT,
            minWidth: 0,
            '& .MuiButton-root': { whiteSpace: 'nowrap' },
          }}
        >
          <Box sx={{ width: 3, height: 16, background: '#fb4e04', borderRadius: 1, flex: 'none' }} />
          {title}
          {hasChildren && (
            <>
              <Button
                size="small"
                disabled={isOpen === null}
                onClick={() => {
                  setExpanded({});
                  setDepth(0);
                }}
              >
                Collapse all
              </Button>
              <Button
                size="small"
                disabled={depth >= deepest}
                onClick={() => {
                  const next = depth + 1;
                  setDepth(next);
                  setExpanded((open) => (open === true ? open : { ...open, ...openDownTo(rows, shape, next) }));
                }}
              >
                {deepest === 1 ? 'Expand all' : 'Expand one more level'}
              </Button>
            </>
          )}
        </Box>
        {wide ? (
          <Box data-testid="tree-heads" sx={{ display: 'flex', flex: 'none', ml: 'auto', mr: -1.5, minHeight: HEAD_HEIGHT }}>
            {columns.slice(1).map((c, i) => headCell(c, i + 1, 'right'))}
          </Box>
        ) : (
          <Box data-testid="tree-heads" sx={{ flex: 'none', width: 'calc(100% + 24px)', mx: -1.5, overflow: 'hidden', display: 'flex' }}>
            <Box ref={headStrip} sx={{ display: 'flex', flex: 'none', minHeight: HEAD_HEIGHT }}>
              {columns.map((c, i) => headCell(c, i, c.align ?? 'left'))}
            </Box>
          </Box>
        )}
      </Box>
      <Box sx={{ overflowX: wide ? 'visible' : 'auto' }} onScroll={wide ? undefined : followSideways}>
        <Table size="small" sx={[{ tableLayout: 'fixed', width: tableWidth }, bodyRows]}>
          <colgroup>
            {widths.map((w, i) => (
              <col key={columns[i].id} style={{ width: w }} />
            ))}
          </colgroup>
          <TableBody ref={body}>
            {count === 0 && (
              <TableRow>
                <TableCell colSpan={columns.length} align="center" sx={{ color: 'text.secondary' }}>
                  {emptyText}
                </TableCell>
              </TableRow>
            )}
            {padTop > 0 && <TableRow style={{ height: padTop }} />}
            {shown.map((row, k) => (
              // Keyed by place: a sort or a scroll puts other records in the same rows, which costs far
              // less than taking the rows down and making new ones; an unchanged row is not redrawn.
              <TreeLine
                key={firstLine + k}
                row={row}
                columns={columns}
                open={row.getIsExpanded()}
                canOpen={row.getCanExpand()}
                indent={narrowWindow ? 6 : 12}
                onToggle={toggle}
                onClick={click}
              />
            ))}
            {padBottom > 0 && <TableRow style={{ height: padBottom }} />}
          </TableBody>
        </Table>
      </Box>
    </Box>
  );
}

interface TreeLineProps<T> {
  row: Row<T>;
  columns: TreeColumn<T>[];
  open: boolean;
  canOpen: boolean;
  /** Pixels per level. */
  indent: number;
  onToggle: (row: Row<T>) => void;
  onClick: (row: Row<T>) => void;
}

/** One drawn row: its cells, the first indented after the open/close chevron (or its room). */
const TreeLine = memo(function TreeLine<T>({ row, columns, open, canOpen, indent, onToggle, onClick }: TreeLineProps<T>) {
  return (
    <tr className="tree-row" data-testid="tree-row" data-id={row.id} data-level={row.depth} onClick={() => onClick(row)}>
      {columns.map((c, i) => (
        <td key={c.id} className={c.align === 'right' ? 'tree-cell tree-right' : 'tree-cell'}>
          {i === 0 ? (
            <div className="tree-first" style={{ paddingLeft: row.depth * indent }}>
              {canOpen ? (
                <button
                  type="button"
                  className="tree-toggle"
                  aria-label={open ? 'Collapse' : 'Expand'}
                  aria-expanded={open}
                  onClick={(e) => {
                    e.stopPropagation();
                    onToggle(row);
                  }}
                >
                  {open ? '▾' : '▸'}
                </button>
              ) : (
                <span className="tree-toggle-room" />
              )}
              {c.cell(row.original)}
            </div>
          ) : (
            c.cell(row.original)
          )}
        </td>
      ))}
    </tr>
  );
}) as <T>(props: TreeLineProps<T>) => ReactElement;
