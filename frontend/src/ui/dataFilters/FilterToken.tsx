// One token of the filter bar and the list it opens: pointing at it opens the list, leaving both
// closes it after a moment, a click, Enter or Space toggles it, Escape closes it. With touch only
// a tap counts.
import { Box, ButtonBase, ClickAwayListener, Paper, Popper, Tooltip } from '@mui/material';
import { useEffect, useRef, type ReactNode } from 'react';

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
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const lastPointer = useRef<string>('mouse');

  const cancelClose = () => clearTimeout(timer.current);
  const closeSoon = () => {
    cancelClose();
    timer.current = setTimeout(() => onOpen(false), CLOSE_DELAY_MS);
  };
  useEffect(() => cancelClose, []);

  // While a list is open, Escape or Enter anywhere closes it.
  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented) return;
      if (event.key === 'Escape' || event.key === 'Enter') onOpen(false);
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [open, onOpen]);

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
          onPointerDown={(event) => (lastPointer.current = event.pointerType)}
          onPointerEnter={(event) => {
            if (!pointing(event)) return;
            cancelClose();
            onOpen(true);
          }}
          onPointerLeave={(event) => pointing(event) && closeSoon()}
          onFocus={() => lastPointer.current !== 'touch' && onOpen(true)}
          onClick={() => {
            cancelClose();
            onOpen(!open);
          }}
          onKeyDown={(event) => {
            if (event.key === 'Enter' || event.key === ' ') {
              event.preventDefault();
              onOpen(!open);
            } else if (event.key === 'Escape') {
              onOpen(false);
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
      <Popper open={open} anchorEl={anchor.current} placement="bottom-start" sx={{ zIndex: 1300 }}>
        <ClickAwayListener
          onClickAway={(event) => {
            if (anchor.current?.contains(event.target as Node)) return;
            onOpen(false);
          }}
        >
          <Paper
            data-token-list={tokenKey}
            onPointerEnter={(event) => pointing(event) && cancelClose()}
            onPointerLeave={(event) => pointing(event) && closeSoon()}
            sx={{ mt: 0.5, p: 1, width: width ?? 'auto', minWidth: 200, boxShadow: '0 10px 30px rgba(0,0,0,0.16)' }}
          >
            {children(() => onOpen(false))}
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
