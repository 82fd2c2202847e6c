// The gear in the table's last header cell: a panel of the eight columns, each with a check box.
// The panel stands right after the gear, so its choices are the next stops of Tab; the arrows go
// through them, and the panel closes once the focus has left it and the gear.
import { Box, ButtonBase, Checkbox, ClickAwayListener, Paper, Popper } from '@mui/material';
import { useEffect, useRef, useState, type FocusEvent } from 'react';
import { listOptions, moveAmongOptions } from '../listArrows';
import { COLUMN_HEADERS, COLUMN_IDS, type ColumnId } from './handCells';

function GearIcon() {
  return (
    <svg
      width="16"
      height="16"
      viewBox="0 0 24 24"
      aria-hidden="true"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.8"
      strokeLinecap="round"
      strokeLinejoin="round"
    >
      <circle cx="12" cy="12" r="3" />
      <path d="M19.4 15a1.7 1.7 0 0 0 .3 1.8l.1.1a2 2 0 1 1-2.8 2.8l-.1-.1a1.7 1.7 0 0 0-1.8-.3 1.7 1.7 0 0 0-1 1.5V21a2 2 0 1 1-4 0v-.1a1.7 1.7 0 0 0-1.1-1.5 1.7 1.7 0 0 0-1.8.3l-.1.1a2 2 0 1 1-2.8-2.8l.1-.1a1.7 1.7 0 0 0 .3-1.8 1.7 1.7 0 0 0-1.5-1H3a2 2 0 1 1 0-4h.1a1.7 1.7 0 0 0 1.5-1.1 1.7 1.7 0 0 0-.3-1.8l-.1-.1a2 2 0 1 1 2.8-2.8l.1.1a1.7 1.7 0 0 0 1.8.3H9a1.7 1.7 0 0 0 1-1.5V3a2 2 0 1 1 4 0v.1a1.7 1.7 0 0 0 1 1.5 1.7 1.7 0 0 0 1.8-.3l.1-.1a2 2 0 1 1 2.8 2.8l-.1.1a1.7 1.7 0 0 0-.3 1.8V9a1.7 1.7 0 0 0 1.5 1H21a2 2 0 1 1 0 4h-.1a1.7 1.7 0 0 0-1.5 1z" />
    </svg>
  );
}

export function ColumnChooser({ shown, onToggle }: { shown: ColumnId[]; onToggle: (id: ColumnId) => void }) {
  const [open, setOpen] = useState(false);
  const anchor = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      // The focus inside the panel goes back to the gear rather than to the page.
      if (panel.current?.contains(document.activeElement)) anchor.current?.focus();
      setOpen(false);
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [open]);
  const focusLeft = (event: FocusEvent) => {
    const next = event.relatedTarget as Node | null;
    if (anchor.current?.contains(next) || panel.current?.contains(next)) return;
    if (next === null && !document.hasFocus()) return;
    setOpen(false);
  };
  return (
    <>
      <ButtonBase
        ref={anchor}
        aria-label="Column visibility settings"
        title="Column visibility settings"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
        onBlur={focusLeft}
        onKeyDown={(event) => {
          if (event.key !== 'ArrowDown' || !open) return;
          event.preventDefault();
          listOptions(panel.current, '[data-column-choice]')[0]?.focus();
        }}
        sx={{ width: 28, height: 28, borderRadius: 1, color: '#5c5c66' }}
      >
        <GearIcon />
      </ButtonBase>
      <Popper
        open={open}
        anchorEl={anchor.current}
        placement="bottom-end"
        // In place, after the gear in Tab order; fixed, so that the table's scrolling box cuts nothing.
        disablePortal
        popperOptions={{ strategy: 'fixed' }}
        sx={{ zIndex: 10050 }}
        modifiers={[
          { name: 'offset', options: { offset: [0, 6] } },
          { name: 'preventOverflow', options: { padding: 8 } },
        ]}
      >
        <ClickAwayListener onClickAway={(event) => !anchor.current?.contains(event.target as Node) && setOpen(false)}>
          <Paper
            ref={panel}
            role="dialog"
            aria-label="Columns"
            data-testid="column-chooser"
            // A press on the panel's own ground keeps the focus in it, so the panel stays open.
            tabIndex={-1}
            onBlur={focusLeft}
            onKeyDown={(event) => moveAmongOptions(event, panel.current, '[data-column-choice]', anchor.current)}
            sx={{ p: 1, minWidth: 180, boxShadow: '0 10px 30px rgba(0,0,0,0.16)' }}
          >
            <Box sx={{ fontSize: 11, fontWeight: 700, color: '#7b7b85', px: 1, pb: 0.5 }}>Columns</Box>
            {COLUMN_IDS.map((id) => (
              <ButtonBase
                key={id}
                data-column-choice={id}
                onClick={() => onToggle(id)}
                // A block of its own: side by side in the panel's measure, the rows made it as wide as all of them.
                sx={{
                  display: 'flex',
                  width: '100%',
                  justifyContent: 'flex-start',
                  gap: 1,
                  px: 1,
                  minHeight: 30,
                  borderRadius: 1,
                  fontSize: 11,
                  fontWeight: 700,
                  letterSpacing: '0.06em',
                }}
              >
                <Checkbox
                  size="small"
                  checked={shown.includes(id)}
                  tabIndex={-1}
                  sx={{ p: 0.25 }}
                  slotProps={{ input: { 'aria-label': COLUMN_HEADERS[id] } }}
                />
                {COLUMN_HEADERS[id].toUpperCase()}
              </ButtonBase>
            ))}
          </Paper>
        </ClickAwayListener>
      </Popper>
    </>
  );
}
