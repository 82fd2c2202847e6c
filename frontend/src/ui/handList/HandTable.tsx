// The hand table: eight columns, only the rows in view in the page (however many are loaded),
// widths from the loaded rows, sortable Win/Loss and Date headers, a click opens a hand.
import { Box, ButtonBase, drawerClasses } from '@mui/material';
import { useVirtualizer } from '@tanstack/react-virtual';
import { memo, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { COLUMN_HEADERS, RIGHT_ALIGNED, rowModel, seatColour, type CellToken, type ColumnId, type RowModel } from './handCells';
import type { HandRow, SortColumn, TableSort } from './handQuery';
import type { Widths } from './columnWidths';
import { suitOf } from './cardLook';
import './handTable.css';
import { TypeBadge } from './TypeBadge';

export const ROW_HEIGHT = 52;
const SORTABLE: Partial<Record<ColumnId, SortColumn>> = { result: 'result', date: 'date' };
const models = new WeakMap<HandRow, RowModel>();

/** A row's cell texts, worked out once per row. */
export function modelOf(row: HandRow, now: Date): RowModel {
  let model = models.get(row);
  if (!model) models.set(row, (model = rowModel(row, now)));
  return model;
}

export function gridColumns(columns: ColumnId[], widths: Widths, chooser: boolean): string {
  const free = columns.find((id) => RIGHT_ALIGNED.has(id));
  const tracks = columns.map((id) => (id === free ? `minmax(${widths[id]}px, 1fr)` : `${widths[id]}px`));
  if (chooser) tracks.push(free ? '36px' : 'minmax(36px, 1fr)');
  else if (!free) tracks.push('1fr');
  return tracks.join(' ');
}

/** The table's least width: every column at its width, and the chooser's cell. */
export function tableWidth(columns: ColumnId[], widths: Widths, chooser: boolean): number {
  return columns.reduce((sum, id) => sum + widths[id], chooser ? 36 : 0);
}

/** The element that scrolls the list: the frame's well on a page, the drawer's paper in a drawer. */
function scrollParent(node: HTMLElement | null): HTMLElement | null {
  return node?.closest<HTMLElement>(`.sv-page-well, .${drawerClasses.paper}`) ?? null;
}

function Tokens({ tokens }: { tokens: CellToken[] }) {
  return (
    <span className="sv-ht-tokens">
      {tokens.map((token, i) => (
        <span key={i} className="sv-ht-token" style={{ color: seatColour(token.player) }}>
          {token.text}
        </span>
      ))}
    </span>
  );
}

function Cards({ cards }: { cards: string[] }) {
  return (
    <span className="sv-ht-cards">
      {cards.map((card, i) => (
        <span key={i} className={`sv-card is-${card[1] ?? 's'}`} title={`${card[0]}${suitOf(card).symbol}`}>
          {card[0]}
        </span>
      ))}
    </span>
  );
}

function Street({ cards, tokens }: { cards: string[]; tokens: CellToken[] }) {
  if (cards.length === 0 && tokens.length === 0) return null;
  return (
    <span className="sv-ht-street">
      {cards.length > 0 && <Cards cards={cards} />}
      {tokens.length > 0 && <Tokens tokens={tokens} />}
    </span>
  );
}

function Matchup({ model, pool }: { model: RowModel; pool: boolean }) {
  const seats = model.seats.map((seat, index) => ({ ...seat, index })).filter((seat) => seat.pos !== null);
  if (seats.length === 0) return <>—</>;
  return (
    <span className="sv-ht-matchup">
      {seats.map((seat, i) => (
        <span key={seat.index} className="sv-ht-seat">
          {i > 0 && <span>vs</span>}
          {pool && (
            <TypeBadge
              value={seat.index === 0 ? 'HERO' : (seat.alias ?? '')}
              size={18}
              title={seat.index === 0 ? `Hero · ${seat.pos}` : `${seat.pos} · ${seat.alias ?? 'Unknown profile'}`}
            />
          )}
          <span style={{ color: seatColour(seat.index) }}>{seat.pos}</span>
        </span>
      ))}
    </span>
  );
}

function Strength({ model }: { model: RowModel }) {
  const { made, draws, board, title } = model.strength;
  return (
    <span className="sv-ht-strength" title={title}>
      <span>{made}</span>
      {draws && <span className="is-draws">{draws}</span>}
      {board && <span className="is-board">{`brd\u00a0${board}`}</span>}
    </span>
  );
}

function cell(id: ColumnId, model: RowModel, pool: boolean): ReactNode {
  const { row } = model;
  switch (id) {
    case 'matchup':
      return <Matchup model={model} pool={pool} />;
    case 'strength':
      return <Strength model={model} />;
    case 'pf':
      return <Street cards={row.hole_cards} tokens={model.tokens.pf} />;
    case 'flop':
      return <Street cards={row.board.slice(0, 3)} tokens={model.tokens.flop} />;
    case 'turn':
      return <Street cards={row.board.slice(3, 4)} tokens={model.tokens.turn} />;
    case 'river':
      return <Street cards={row.board.slice(4, 5)} tokens={model.tokens.river} />;
    case 'result':
      return <span className={`sv-ht-result is-${model.result.tone}`}>{model.result.text}</span>;
    case 'date':
      return <span className="sv-ht-date">{model.date}</span>;
  }
}

const Row = memo(function Row(props: { model: RowModel; columns: ColumnId[]; template: string; pool: boolean; top: number; onOpen: (row: HandRow) => void }) {
  const { model, columns, template, pool, top, onOpen } = props;
  return (
    <div
      role="row"
      tabIndex={0}
      data-hand={model.row.hand_id}
      onClick={() => onOpen(model.row)}
      onKeyDown={(event) => {
        if (event.key !== 'Enter' && event.key !== ' ') return;
        event.preventDefault();
        onOpen(model.row);
      }}
      className="sv-ht-row"
      style={{ transform: `translateY(${top}px)`, gridTemplateColumns: template }}
    >
      {columns.map((id) => (
        <div key={id} role="cell" data-column={id} className={RIGHT_ALIGNED.has(id) ? 'sv-ht-cell is-right' : 'sv-ht-cell'}>
          {cell(id, model, pool)}
        </div>
      ))}
    </div>
  );
});

/** The header row; scrolling draws the body again, never this. */
const Header = memo(function Header(props: {
  columns: ColumnId[];
  template: string;
  sort: TableSort;
  onSort: (column: SortColumn) => void;
  chooser: ReactNode;
  background: string;
}) {
  const { columns, template, sort, onSort, chooser } = props;
  const headerBackground = props.background;
  return (
    <Box
      role="row"
      style={{ gridTemplateColumns: template }}
      sx={{
        display: 'grid',
        position: 'sticky',
        top: 0,
        zIndex: 2,
        background: headerBackground,
        borderBottom: '1px solid #e9e9eb',
        height: 36,
        alignItems: 'center',
      }}
    >
      {columns.map((id) => {
        const sortable = SORTABLE[id];
        const state = sortable && sort.column === sortable ? (sort.direction === 'asc' ? 'ascending' : 'descending') : 'none';
        const label = (
          <Box component="span" sx={{ fontSize: 10, fontWeight: 700, textTransform: 'uppercase', letterSpacing: '0.1em', color: '#5c5c66' }}>
            {COLUMN_HEADERS[id]}
          </Box>
        );
        return (
          <Box
            key={id}
            role="columnheader"
            aria-sort={sortable ? state : undefined}
            data-column={id}
            sx={{ px: '12px', display: 'flex', justifyContent: RIGHT_ALIGNED.has(id) ? 'flex-end' : 'flex-start', minWidth: 0 }}
          >
            {sortable ? (
              <ButtonBase data-sort-state={state} onClick={() => onSort(sortable)} sx={{ gap: '4px', borderRadius: 1 }}>
                {label}
                <Box component="span" aria-hidden sx={{ fontSize: 10, color: state === 'none' ? '#c9c9ce' : '#161616' }}>
                  {state === 'ascending' ? '↑' : state === 'descending' ? '↓' : '↕'}
                </Box>
              </ButtonBase>
            ) : (
              label
            )}
          </Box>
        );
      })}
      {/* The gear's own cell ends the row: the table's right edge where the columns fit, and reached
          by scrolling where they do not. Held at the window's edge instead, it would cover whichever
          header scrolled under it. */}
      {chooser !== null && (
        <Box role="columnheader" sx={{ background: headerBackground, display: 'flex', justifyContent: 'center' }}>
          {chooser}
        </Box>
      )}
    </Box>
  );
});

export interface HandTableProps {
  rows: HandRow[];
  columns: ColumnId[];
  widths: Widths;
  sort: TableSort;
  onSort: (column: SortColumn) => void;
  pool: boolean;
  /** The column chooser's button, drawn in a narrow last header cell; none for a single row. */
  chooser: ReactNode;
  onOpen: (row: HandRow) => void;
  /** Header cells on the surface around the table. */
  headerBackground: string;
}

export function HandTable({ rows, columns, widths, sort, onSort, pool, chooser, onOpen, headerBackground }: HandTableProps) {
  const body = useRef<HTMLDivElement>(null);
  const [scroller, setScroller] = useState<HTMLElement | null>(null);
  const [margin, setMargin] = useState(0);
  const now = useMemo(() => new Date(), []);
  const template = gridColumns(columns, widths, chooser !== null);

  useLayoutEffect(() => {
    const parent = scrollParent(body.current);
    setScroller(parent);
    if (!parent || !body.current) return;
    const measure = () => {
      if (!body.current) return;
      setMargin(body.current.getBoundingClientRect().top - parent.getBoundingClientRect().top + parent.scrollTop);
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(parent);
    return () => observer.disconnect();
  }, []);

  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller,
    estimateSize: () => ROW_HEIGHT,
    overscan: 10,
    scrollMargin: margin,
    // Rows follow the scroll in the next frame's render rather than inside each scroll event.
    useFlushSync: false,
  });

  return (
    <Box role="table" aria-rowcount={rows.length} data-testid="hand-table" style={{ minWidth: tableWidth(columns, widths, chooser !== null) }}>
      <Header columns={columns} template={template} sort={sort} onSort={onSort} chooser={chooser} background={headerBackground} />
      <Box ref={body} role="rowgroup" style={{ height: virtualizer.getTotalSize() }} sx={{ position: 'relative' }}>
        {virtualizer.getVirtualItems().map((item) => {
          const row = rows[item.index];
          return (
            <Row
              key={row.hand_id}
              model={modelOf(row, now)}
              columns={columns}
              template={template}
              pool={pool}
              top={item.start - virtualizer.options.scrollMargin}
              onOpen={onOpen}
            />
          );
        })}
      </Box>
    </Box>
  );
}
