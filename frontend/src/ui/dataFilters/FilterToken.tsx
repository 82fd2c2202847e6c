// One token of the filter bar and the list it opens: pointing at it opens the list, leaving both
// closes it after a moment, a click, Enter or Space toggles it, Escape closes it. With touch only
// a tap counts. Focus from the keyboard opens it too; the list stands right after its token, so its
// options are the next stops of Tab, the arrows go from the token down through them, and the list
// closes once the focus has left both.
import { Box, ButtonBase, ClickAwayListener, Paper, Popper, Tooltip } from '@mui/material';
import { useEffect, useRef, type FocusEvent, type ReactNode } from 'react';
import { listOptions, moveAmongOptions } from '../listArrows';

export const CLOSE_DELAY_MS = 160;
export const CAPTION_DELAY_MS = 500;

export interface FilterTokenProps {
  tokenKey: string;
  display: string;
  caption: string;
  muted: boolean;
  open: boolean;
  onOpen: (open: boolean) => void;
  /** The list; it gets a function that closes it. */
  children: (close: () => void) => ReactNode;
  width?: number;
}

export function FilterToken({ tokenKey, display, caption, muted, open, onOpen, children, width }: FilterTokenProps) {
  const anchor = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const lastPointer = useRef<string>('mouse');
  // A press of the pointer focuses the token on its way to the click, which alone decides.
  const pressed = useRef(false);
  // The focus handed back to the token by the list, which opens nothing.
  const returning = useRef(false);
  // The list was opened by an arrow: its first option takes the focus once drawn.
  const toFirst = useRef(false);

  const cancelClose = () => clearTimeout(timer.current);
  // Closing with the focus inside the list hands it back to the token rather than to the page.
  const close = () => {
    cancelClose();
    if (list.current?.contains(document.activeElement)) {
      returning.current = true;
      anchor.current?.focus();
      returning.current = false;
    }
    onOpen(false);
  };
  const closeRef = useRef(close);
  closeRef.current = close;
  const closeSoon = () => {
    cancelClose();
    timer.current = setTimeout(() => closeRef.current(), CLOSE_DELAY_MS);
  };
  useEffect(() => cancelClose, []);

  useEffect(() => {
    if (!open || !toFirst.current) return;
    toFirst.current = false;
    listOptions(list.current, '[data-option]')[0]?.focus();
  }, [open]);

  // While a list is open, Escape or Enter anywhere closes it; not Enter on a button of the list,
  // which does what the button does (a date field's calendar opens in the list).
  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented) return;
      const target = event.target instanceof Element ? event.target : null;
      if (event.key === 'Enter' && target?.closest('button, [role="button"]') && list.current?.contains(target)) return;
      if (event.key === 'Escape' || event.key === 'Enter') closeRef.current();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [open]);

  // The focus gone from the token and its list (not from the window) closes the list.
  const focusLeft = (event: FocusEvent) => {
    const next = event.relatedTarget as Node | null;
    if (!open || anchor.current?.contains(next) || list.current?.contains(next)) return;
    if (next === null && !document.hasFocus()) return;
    onOpen(false);
  };

  const pointing = (event: React.PointerEvent) => {
    lastPointer.current = event.pointerType;
    return event.pointerType !== 'touch';
  };

  return (
    <>
      <Tooltip title={caption} enterDelay={CAPTION_DELAY_MS} enterNextDelay={CAPTION_DELAY_MS} placement="top" disableInteractive>
        <ButtonBase
          ref={anchor}
          data-token={tokenKey}
          aria-haspopup="true"
          aria-expanded={open}
          aria-label={`${caption}: ${display}`}
          onPointerDown={(event) => {
            lastPointer.current = event.pointerType;
            pressed.current = true;
          }}
          onPointerUp={() => (pressed.current = false)}
          onBlur={focusLeft}
          onPointerEnter={(event) => {
            if (!pointing(event)) return;
            cancelClose();
            onOpen(true);
          }}
          onPointerLeave={(event) => pointing(event) && closeSoon()}
          onFocus={() => {
            if (!pressed.current && !returning.current && lastPointer.current !== 'touch') onOpen(true);
          }}
          onClick={() => {
            pressed.current = false;
            cancelClose();
            onOpen(!open);
          }}
          onKeyDown={(event) => {
            if (event.key === 'Enter' || event.key === ' ') {
              event.preventDefault();
              onOpen(!open);
            } else if (event.key === 'Escape') {
              close();
            } else if (event.key === 'ArrowDown' && !event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey) {
              event.preventDefault();
              const first = listOptions(list.current, '[data-option]')[0];
              if (open && first) first.focus();
              else {
                toFirst.current = true;
                onOpen(true);
              }
            }
          }}
          className={`sv-filter-token${muted ? ' is-muted' : ''}${open ? ' is-open' : ''}`}
          sx={{
            px: 0.75,
            py: 0.5,
            borderRadius: 1,
            fontSize: 13,
            fontWeight: 600,
            whiteSpace: 'nowrap',
            gap: 0.25,
            color: open ? 'primary.main' : muted ? '#7b7b85' : 'text.primary',
          }}
        >
          {display}
          {open && (
            <Box component="span" aria-hidden sx={{ fontSize: 9, ml: 0.25 }}>
              ▼
            </Box>
          )}
        </ButtonBase>
      </Tooltip>
      {/* In place rather than at the document's end: its options follow the token in Tab order. */}
      <Popper open={open} anchorEl={anchor.current} placement="bottom-start" disablePortal sx={{ zIndex: 1300 }}>
        <ClickAwayListener
          onClickAway={(event) => {
            if (anchor.current?.contains(event.target as Node)) return;
            onOpen(false);
          }}
        >
          <Paper
            ref={list}
            data-token-list={tokenKey}
            // Drawn inside the title bar, the list is no part of the window's drag.
            data-selvanite-drag-region="none"
            // A press on the list's own ground keeps the focus in it, so the list stays open.
            tabIndex={-1}
            onBlur={focusLeft}
            onKeyDown={(event) => moveAmongOptions(event, list.current, '[data-option]', anchor.current)}
            onPointerEnter={(event) => pointing(event) && cancelClose()}
            onPointerLeave={(event) => pointing(event) && closeSoon()}
            sx={{ mt: 0.5, p: 1, width: width ?? 'auto', minWidth: 200, boxShadow: '0 10px 30px rgba(0,0,0,0.16)' }}
          >
            {children(close)}
          </Paper>
        </ClickAwayListener>
      </Popper>
    </>
  );
}

/** The small heading of a list. */
export function ListCaption({ children }: { children: ReactNode }) {
  return <Box sx={{ fontSize: 11, fontWeight: 700, color: '#7b7b85', textTransform: 'uppercase', letterSpacing: '0.06em', px: 1, pb: 0.5 }}>{children}</Box>;
}
