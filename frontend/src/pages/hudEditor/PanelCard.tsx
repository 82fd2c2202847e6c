// The "Panel" card: the rows of the shown definition as chips that select, drag between rows and
// go, each row with its add menu, and the row of the " Row" button below them.
import { Box, ButtonBase, Card, IconButton, InputBase, Menu, MenuItem, Typography } from '@mui/material';
import { useEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent, type PointerEvent as ReactPointerEvent } from 'react';
import { useAfterPress } from './useAfterPress';

export type Selection = { stat: string } | { add: number } | null;

export interface ChipDrag {
  key: string;
  rows: string[][];
}

export interface PanelCardProps {
  rows: string[][];
  selection: Selection;
  editing: string | null;
  texts: Record<string, string>;
  addMenu: number | null;
  cellName: (cell: string) => string;
  chipValue: (cell: string) => string | null;
  onChip: (cell: string) => void;
  onRemove: (cell: string) => void;
  onAddMenu: (row: number | null) => void;
  onStat: (row: number) => void;
  onText: (row: number) => void;
  onInsertRow: (index: number) => void;
  onRemoveRow: (index: number) => void;
  onAddRow: () => void;
  onTextChange: (cell: string, text: string) => void;
  onTextDone: (cell: string) => void;
  onDrop: (rows: string[][]) => void;
  /** The rows as a drag rearranges them, from its start; null when it ends. */
  onDragRows: (rows: string[][] | null) => void;
}

const DRAG_START_PX = 6;

/** The cell's row and place in rows, or null. */
const find = (rows: string[][], cell: string) => {
  for (let r = 0; r < rows.length; r++) {
    const i = rows[r].indexOf(cell);
    if (i >= 0) return { row: r, index: i };
  }
  return null;
};

export function PanelCard(props: PanelCardProps) {
  const { selection, editing, texts, addMenu, cellName, chipValue } = props;
  // The rows as the drag rearranges them, and where the chip's copy follows the pointer.
  const [drag, setDrag] = useState<(ChipDrag & { x: number; y: number }) | null>(null);
  // The click that ends a drag is no chip click.
  const dropped = useRef(false);
  const pending = useRef<{ cell: string; x: number; y: number; element: HTMLElement } | null>(null);
  const area = useRef<HTMLDivElement>(null);
  const addButtons = useRef<Record<number, HTMLElement | null>>({});
  const afterPress = useAfterPress();
  const rows = drag ? drag.rows : props.rows;
  // Where the focus goes once a chip removed by a key has gone: the chip now in its place, the
  // row's last one, or the row's add button; a row left empty goes, and the next one takes its place.
  const refocus = useRef<{ row: number; index: number } | null>(null);
  useEffect(() => {
    const at = refocus.current;
    const root = area.current;
    if (!at || !root) return;
    refocus.current = null;
    const areas = root.querySelectorAll<HTMLElement>('[data-testid="chip-row"]');
    const row = areas[Math.min(at.row, areas.length - 1)];
    if (!row) return;
    const chips = row.querySelectorAll<HTMLElement>('[data-chip]');
    (chips[Math.min(at.index, chips.length - 1)] ?? row.querySelector<HTMLElement>('[aria-label="Add"]'))?.focus();
  }, [props.rows]);

  // A chip answers the keys as the pointer: Enter or Space as a click, Delete or Backspace as its
  // remove button (that chip, whichever is selected).
  const chipKeys = (event: ReactKeyboardEvent<HTMLElement>, cell: string) => {
    if (event.target !== event.currentTarget || event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      props.onChip(cell);
    } else if (event.key === 'Delete' || event.key === 'Backspace') {
      event.preventDefault();
      event.stopPropagation();
      const at = find(props.rows, cell);
      if (at) refocus.current = at;
      props.onRemove(cell);
    }
  };

  // The page's preview follows the rows of the drag as the chip moves.
  const follow = (next: (ChipDrag & { x: number; y: number }) | null) => {
    setDrag(next);
    if (next === null) {
      if (drag !== null) props.onDragRows(null);
    } else if (next.rows !== drag?.rows) props.onDragRows(next.rows);
  };

  // The chip nearest to the dragged one among those of the row area under the pointer (or all of
  // them over no row area); without a chip there, the row area itself.
  const targetAt = (x: number, y: number, centre: { x: number; y: number }) => {
    const root = area.current;
    if (!root) return null;
    const areas = [...root.querySelectorAll<HTMLElement>('[data-row-area]')];
    const under = areas.find((a) => {
      const b = a.getBoundingClientRect();
      return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom;
    });
    // The dragged chip's own place counts: dropped there, it stays where the drag has put it.
    const chips = [...(under ?? root).querySelectorAll<HTMLElement>('[data-chip]')];
    let best: HTMLElement | null = null;
    let distance = Infinity;
    for (const chip of chips) {
      const b = chip.getBoundingClientRect();
      const d = Math.hypot(b.left + b.width / 2 - centre.x, b.top + b.height / 2 - centre.y);
      if (d < distance) {
        distance = d;
        best = chip;
      }
    }
    if (best) return { row: Number(best.closest<HTMLElement>('[data-row-area]')!.dataset.rowArea), chip: best.dataset.chip! };
    return under ? { row: Number(under.dataset.rowArea), chip: null } : null;
  };

  const down = (event: ReactPointerEvent<HTMLElement>, cell: string) => {
    // A press that leaves a text field only leaves it: the rows the drag would start from still
    // hold the field's cell.
    if (event.button !== 0 || editing !== null) return;
    dropped.current = false;
    pending.current = { cell, x: event.clientX, y: event.clientY, element: event.currentTarget };
  };

  const move = (event: ReactPointerEvent<HTMLElement>) => {
    const p = pending.current;
    if (!p) return;
    if (!drag) {
      if (Math.hypot(event.clientX - p.x, event.clientY - p.y) < DRAG_START_PX) return;
      try {
        p.element.setPointerCapture(event.pointerId);
      } catch {
        // The drag still follows the card's own pointer events.
      }
      follow({ key: p.cell, rows: props.rows.map((r) => [...r]), x: event.clientX, y: event.clientY });
      return;
    }
    const next = { ...drag, x: event.clientX, y: event.clientY };
    const centre = { x: event.clientX, y: event.clientY };
    const target = targetAt(event.clientX, event.clientY, centre);
    const from = find(drag.rows, drag.key);
    if (target && from && target.row !== from.row) {
      const moved = drag.rows.map((r) => r.filter((c) => c !== drag.key));
      while (moved.length <= target.row) moved.push([]);
      const into = moved[target.row];
      const at = target.chip ? into.indexOf(target.chip) : into.length;
      into.splice(at < 0 ? into.length : at, 0, drag.key);
      next.rows = moved;
    }
    follow(next);
  };

  const up = (event: ReactPointerEvent<HTMLElement>) => {
    const p = pending.current;
    pending.current = null;
    if (!drag || !p) return;
    const target = targetAt(event.clientX, event.clientY, { x: event.clientX, y: event.clientY });
    const rowsNow = drag.rows.map((r) => [...r]);
    const from = find(rowsNow, drag.key);
    if (target?.chip && from && target.row === from.row) {
      const row = rowsNow[from.row];
      const place = row.indexOf(target.chip);
      row.splice(from.index, 1);
      row.splice(place, 0, drag.key);
    }
    follow(null);
    dropped.current = true;
    props.onDrop(rowsNow);
  };

  const cancel = () => {
    pending.current = null;
    follow(null);
  };

  const chip = (cell: string) => {
    if (editing === cell) {
      const text = texts[cell] ?? '';
      return (
        <InputBase
          key={cell}
          autoFocus
          value={text}
          placeholder="Text"
          onChange={(e) => props.onTextChange(cell, e.target.value)}
          // Left by a click, the field finishes once the press is released: going at the press, it
          // moved the row's Add button from under the pointer, and the click opened no menu.
          onBlur={() => afterPress(() => props.onTextDone(cell))}
          onKeyDown={(e) => {
            if (e.key === 'Enter' || e.key === 'Escape') (e.target as HTMLInputElement).blur();
          }}
          inputProps={{ size: Math.max(5, text.length + 1), 'aria-label': 'Text' }}
          sx={{ height: 30, px: 1, borderRadius: '14px', background: '#f1f1f1', fontSize: 12, fontWeight: 700 }}
        />
      );
    }
    const selected = selection !== null && 'stat' in selection && selection.stat === cell;
    const value = chipValue(cell);
    const dragged = drag?.key === cell;
    return (
      <Box
        key={cell}
        data-chip={cell}
        role="button"
        tabIndex={0}
        aria-pressed={selected}
        onKeyDown={(e) => chipKeys(e, cell)}
        onPointerDown={(e) => down(e, cell)}
        onClick={() => {
          if (dropped.current) dropped.current = false;
          else props.onChip(cell);
        }}
        sx={{
          position: 'relative',
          flex: 'none',
          height: 30,
          maxWidth: 176,
          display: 'flex',
          alignItems: 'center',
          gap: 0.75,
          px: 1.25,
          borderRadius: '14px',
          cursor: 'pointer',
          userSelect: 'none',
          touchAction: 'none',
          opacity: dragged ? 0.35 : 1,
          background: selected ? '#fff1ea' : '#f1f1f1',
          boxShadow: selected ? 'inset 0 0 0 2px #fb4e04' : 'none',
          '&:hover': { background: selected ? '#fff1ea' : '#e8e8e8' },
          '&:hover .chip-remove': { visibility: 'visible' },
        }}
      >
        <Box sx={{ fontSize: 12, fontWeight: 700, color: '#26262d', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{cellName(cell)}</Box>
        {value !== null && <Box sx={{ fontSize: 12, fontWeight: 600, color: '#5c5c66', fontVariantNumeric: 'tabular-nums' }}>{value}</Box>}
        <ButtonBase
          className="chip-remove"
          aria-label="Remove"
          title="Remove"
          onPointerDown={(e) => e.stopPropagation()}
          onClick={(e) => {
            e.stopPropagation();
            props.onRemove(cell);
          }}
          sx={{
            visibility: 'hidden',
            position: 'absolute',
            top: -5,
            right: -5,
            width: 16,
            height: 16,
            borderRadius: '50%',
            background: '#acacb4',
            color: '#fff',
            fontSize: 11,
            '&:hover': { background: '#7b7b85' },
          }}
        >
          ×
        </ButtonBase>
      </Box>
    );
  };

  const addLit = (r: number) => addMenu === r || (selection !== null && 'add' in selection && selection.add === r);
  // The menu stands at its row's add button, looked up when it is placed: a row inserted below
  // has its button only once drawn. The toolkit's own focus handling would hand the focus back to
  // the add button after the menu has gone, taking it from a text field that the choice opened;
  // the focus returns here instead, when the menu is dismissed or opens the New stat card.
  const menuOpen = addMenu !== null && addMenu < rows.length;
  const closeMenu = () => {
    if (addMenu === null) return;
    props.onAddMenu(null);
    addButtons.current[addMenu]?.focus();
  };

  return (
    <Card sx={{ p: 2, flex: 1, minWidth: 0 }} onPointerMove={move} onPointerUp={up} onPointerCancel={cancel} onLostPointerCapture={() => drag && cancel()}>
      <Typography sx={{ fontWeight: 700, fontSize: 15, mb: 1.5 }}>Panel</Typography>
      <Box ref={area} data-testid="panel-rows" sx={{ display: 'flex', flexDirection: 'column', gap: '6px' }}>
        {rows.map((row, r) => (
          <Box
            key={r}
            data-row-area={r}
            data-testid="chip-row"
            // Room at the sides for the focus ring of the first and last controls, which the row's
            // sideways scrolling would cut.
            sx={{ minHeight: 30, display: 'flex', alignItems: 'center', gap: '6px', overflowX: 'auto', flexWrap: 'nowrap', py: '5px', px: '3px', mx: '-3px' }}
          >
            {row.map((cell) => chip(cell))}
            <ButtonBase
              ref={(element: HTMLElement | null) => {
                addButtons.current[r] = element;
              }}
              aria-label="Add"
              title="Add"
              onClick={() => props.onAddMenu(r)}
              sx={{
                flex: 'none',
                width: 30,
                height: 30,
                borderRadius: '14px',
                color: '#5c5c66',
                fontSize: 18,
                background: addLit(r) ? '#fff1ea' : 'transparent',
                boxShadow: addLit(r) ? 'inset 0 0 0 2px #fb4e04' : 'none',
              }}
            >
              +
            </ButtonBase>
            {row.length === 0 && (
              <IconButton size="small" aria-label="Remove the row" title="Remove the row" onClick={() => props.onRemoveRow(r)}>
                ×
              </IconButton>
            )}
          </Box>
        ))}
        <Box data-row-area={rows.length} sx={{ minHeight: 30, display: 'flex', alignItems: 'center' }}>
          <ButtonBase
            onClick={props.onAddRow}
            sx={{ height: 30, px: 1.5, borderRadius: 999, fontSize: 12, fontWeight: 700, color: '#5c5c66', '&:hover': { background: '#e8e8e8' } }}
          >
            + Row
          </ButtonBase>
        </Box>
      </Box>
      <Menu
        anchorEl={() => (addMenu !== null ? addButtons.current[addMenu] : null) ?? null}
        open={menuOpen}
        onClose={closeMenu}
        disableRestoreFocus
        disableEnforceFocus
        // A press on the menu as it goes (the second click of a double click) takes nothing: the
        // focus stays in the text field that the first click opened.
        onMouseDown={(event) => {
          if (!menuOpen) event.preventDefault();
        }}
        anchorOrigin={{ vertical: 'bottom', horizontal: 'left' }}
      >
        <MenuItem
          onClick={() => {
            if (addMenu === null) return;
            props.onStat(addMenu);
            addButtons.current[addMenu]?.focus();
          }}
        >
          Stat
        </MenuItem>
        <MenuItem onClick={() => addMenu !== null && props.onText(addMenu)}>Text</MenuItem>
        <MenuItem onClick={() => addMenu !== null && props.onInsertRow(addMenu)}>Row above</MenuItem>
        <MenuItem onClick={() => addMenu !== null && props.onInsertRow(addMenu + 1)}>Row below</MenuItem>
      </Menu>
      {drag && (
        <Box
          sx={{
            position: 'fixed',
            left: drag.x,
            top: drag.y,
            transform: 'translate(-50%, -50%)',
            pointerEvents: 'none',
            zIndex: 1500,
            height: 30,
            px: 1.25,
            display: 'flex',
            alignItems: 'center',
            borderRadius: '14px',
            background: '#f1f1f1',
            boxShadow: 3,
            fontSize: 12,
            fontWeight: 700,
          }}
        >
          {cellName(drag.key)}
        </Box>
      )}
    </Card>
  );
}
