// The Date token's list: presets, "Last N units", and a From/To range. A range is taken only from
// two whole dates in order, each finished by the player (see DateField); one out of order is not
// taken, and the list says why.
import { Box, ButtonBase, ClickAwayListener, MenuItem, MenuList, Paper, Popper, TextField } from '@mui/material';
import { useId, useRef, useState } from 'react';
import { periodDisplay, periodText, typedRange, type Period, type PeriodUnit } from '../../lib/period';
import { DateField } from '../DateField';
import { ListCaption } from './FilterToken';

export const PERIOD_PRESETS: Period[] = [
  { kind: 'all' },
  { kind: 'today' },
  { kind: 'yesterday' },
  { kind: 'last', n: 7, unit: 'days' },
  { kind: 'last', n: 30, unit: 'days' },
  { kind: 'last', n: 3, unit: 'months' },
  { kind: 'last', n: 1, unit: 'years' },
];
const UNITS: PeriodUnit[] = ['hours', 'days', 'weeks', 'months', 'years'];
export const INVERTED = 'From is after To: choose a From date on or before the To date.';

/** The number typed in "Last", rounded, when it makes a period (above 0). */
export function lastCount(text: string): number | null {
  if (text.trim() === '') return null;
  const n = Math.round(Number(text));
  return Number.isSafeInteger(n) && n > 0 ? n : null;
}

export interface PeriodPickerProps {
  caption: string;
  period: Period;
  onCommit: (period: Period) => void;
  onClose: () => void;
}

export function PeriodPicker({ caption, period, onCommit, onClose }: PeriodPickerProps) {
  const [count, setCount] = useState(period.kind === 'last' ? String(period.n) : '');
  const [unit, setUnit] = useState<PeriodUnit>(period.kind === 'last' ? period.unit : 'days');
  const [from, setFrom] = useState<string | null>(period.kind === 'range' ? period.from : null);
  const [to, setTo] = useState<string | null>(period.kind === 'range' ? period.to : null);
  const [inverted, setInverted] = useState(false);
  const current = periodText(period);

  /** Takes the range of the two dates when they make one; whether it did. */
  const takeRange = (start: string | null, end: string | null) => {
    const made = typedRange(start, end);
    setInverted(made === 'inverted');
    if (typeof made === 'string') return false;
    if (periodText(made) !== current) onCommit(made);
    return true;
  };

  return (
    <Box data-testid="period-picker" sx={{ width: 256, boxSizing: 'border-box' }}>
      <ListCaption>{caption}</ListCaption>
      {PERIOD_PRESETS.map((preset) => {
        const selected = periodText(preset) === current;
        return (
          <ButtonBase
            key={periodText(preset) || 'all'}
            data-option={periodDisplay(preset)}
            aria-pressed={selected}
            onClick={() => {
              onCommit(preset);
              onClose();
            }}
            sx={{
              width: '100%',
              justifyContent: 'flex-start',
              gap: 1,
              px: 1,
              minHeight: 30,
              borderRadius: 1,
              fontSize: 13,
              color: selected ? 'primary.main' : 'text.primary',
              fontWeight: selected ? 600 : 400,
              '&:hover, &.Mui-focusVisible': { background: 'rgba(0,0,0,0.04)' },
            }}
          >
            <Box component="span" sx={{ width: 14, textAlign: 'center' }}>
              {selected ? '✓' : ''}
            </Box>
            {periodDisplay(preset)}
          </ButtonBase>
        );
      })}
      <Box sx={{ display: 'flex', alignItems: 'center', gap: 1, px: 1, pt: 1.25 }}>
        <Box component="span" sx={{ fontSize: 13 }}>
          Last
        </Box>
        <TextField
          size="small"
          label="How many"
          placeholder="N"
          value={count}
          // The label stands small above the field, as the date fields' do: inside it, the
          // narrow field cut it short.
          slotProps={{ htmlInput: { inputMode: 'numeric', 'data-testid': 'last-count' }, inputLabel: { shrink: true } }}
          onChange={(event) => setCount(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== 'Enter') return;
            event.preventDefault();
            const n = lastCount(count);
            if (n === null) return;
            onCommit({ kind: 'last', n, unit });
            onClose();
          }}
          sx={{ width: 80 }}
        />
        <UnitField
          unit={unit}
          onChoose={(next) => {
            setUnit(next);
            const n = lastCount(count);
            if (n === null) return;
            onCommit({ kind: 'last', n, unit: next });
            onClose();
          }}
        />
      </Box>
      <Box sx={{ display: 'flex', flexDirection: 'column', gap: 1.25, px: 1, pt: 1.5, pb: 0.5 }}>
        <DateField
          label="From"
          name="range-from"
          value={from}
          inPlace
          onCommit={(value) => {
            setFrom(value);
            return takeRange(value, to);
          }}
        />
        <DateField
          label="To"
          name="range-to"
          value={to}
          inPlace
          onCommit={(value) => {
            setTo(value);
            return takeRange(from, value);
          }}
        />
        {inverted && (
          <Box role="alert" data-testid="range-note" sx={{ fontSize: 12, color: 'error.main' }}>
            {INVERTED}
          </Box>
        )}
      </Box>
    </Box>
  );
}

/**
 * The unit of "Last N": a field whose list opens right under it, inside the Date list rather than
 * as a modal menu, so the pointer on its way there never leaves the Date list and the list's other
 * options stay in reach of assistive technology while it is open.
 */
function UnitField({ unit, onChoose }: { unit: PeriodUnit; onChoose: (unit: PeriodUnit) => void }) {
  const [open, setOpen] = useState(false);
  const field = useRef<HTMLDivElement>(null);
  const listId = useId();
  const close = () => {
    setOpen(false);
    field.current?.querySelector('input')?.focus();
  };
  return (
    <>
      <TextField
        ref={field}
        size="small"
        label="Unit"
        value={unit}
        onClick={() => setOpen((shown) => !shown)}
        onKeyDown={(event) => {
          if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp' && event.key !== 'Enter' && event.key !== ' ') return;
          event.preventDefault();
          setOpen(true);
        }}
        slotProps={{
          input: {
            readOnly: true,
            endAdornment: (
              <Box component="span" aria-hidden sx={{ fontSize: 10, color: 'text.secondary' }}>
                ▼
              </Box>
            ),
          },
          htmlInput: {
            role: 'combobox',
            'aria-haspopup': 'listbox',
            'aria-expanded': open,
            'aria-controls': open ? listId : undefined,
            'data-testid': 'last-unit',
            style: { cursor: 'pointer' },
          },
        }}
        sx={{ flex: 1 }}
      />
      <Popper open={open} anchorEl={field.current} placement="bottom-start" disablePortal sx={{ zIndex: 1, width: field.current?.offsetWidth }}>
        <ClickAwayListener onClickAway={(event) => !field.current?.contains(event.target as Node) && setOpen(false)}>
          <Paper data-testid="unit-list" sx={{ mt: 0.5, boxShadow: '0 10px 30px rgba(0,0,0,0.16)' }}>
            <MenuList
              id={listId}
              role="listbox"
              aria-label="Unit"
              autoFocusItem
              dense
              onKeyDown={(event) => {
                // Escape closes this list alone, not the Date list around it.
                if (event.key !== 'Escape' && event.key !== 'Tab') return;
                event.preventDefault();
                close();
              }}
            >
              {UNITS.map((u) => (
                <MenuItem
                  key={u}
                  role="option"
                  aria-selected={u === unit}
                  selected={u === unit}
                  data-unit={u}
                  onClick={() => {
                    setOpen(false);
                    onChoose(u);
                  }}
                >
                  {u}
                </MenuItem>
              ))}
            </MenuList>
          </Paper>
        </ClickAwayListener>
      </Popper>
    </>
  );
}
