// The lists behind the filter tokens: several choices (a click on a text takes that one alone, a
// box or a modifier adds or removes one), or exactly one.
import { Box, ButtonBase, Checkbox } from '@mui/material';
import { useState } from 'react';
import { clickOption, tickedValues, toggleOption, type TokenOption } from '../../lib/filterTokens';
import { ListCaption } from './FilterToken';

/** Ctrl, Shift or the system key (Super here; WebKitGTK reports it as Meta or "OS"). */
export function addsToChoice(event: { ctrlKey: boolean; shiftKey: boolean; metaKey: boolean }): boolean {
  if (event.ctrlKey || event.shiftKey || event.metaKey) return true;
  const modifier = (event as { getModifierState?: (key: string) => boolean }).getModifierState;
  if (typeof modifier !== 'function') return false;
  return ['Super', 'OS', 'Meta'].some((key) => modifier.call(event, key));
}

// Each row a block of its own: side by side in the list's measure, the rows made it as wide as all of them.
const rowSx = {
  display: 'flex',
  width: '100%',
  justifyContent: 'flex-start',
  gap: 1,
  px: 1,
  minHeight: 32,
  borderRadius: 1,
  fontSize: 13,
  '&:hover, &.Mui-focusVisible': { background: 'rgba(0,0,0,0.04)' },
} as const;

export interface MultiChoiceListProps {
  caption: string;
  options: TokenOption[];
  /** The choice; empty means all. */
  chosen: string[];
  allLabel: string;
  onCommit: (choice: string[]) => void;
}

export function MultiChoiceList({ caption, options, chosen, allLabel, onCommit }: MultiChoiceListProps) {
  // "All" pressed while all was chosen clears the ticks on screen only, so boxes start from nothing.
  const [cleared, setCleared] = useState(false);
  const all = options.map((option) => option.value);
  const ticked = tickedValues(chosen, all, cleared);
  const commit = (choice: string[]) => {
    setCleared(false);
    onCommit(choice);
  };
  const act = (value: string, adding: boolean) => commit(adding ? toggleOption(chosen, value, all, cleared) : clickOption(chosen, value));
  const keys = (value: string) => (event: React.KeyboardEvent) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    act(value, addsToChoice(event));
  };

  return (
    <Box role="group" aria-label={caption} sx={{ minWidth: 200 }}>
      <ListCaption>{caption}</ListCaption>
      <ButtonBase
        data-option="__all__"
        onClick={() => (chosen.length === 0 ? setCleared(true) : commit([]))}
        onKeyDown={(event) => {
          if (event.key !== 'Enter' && event.key !== ' ') return;
          event.preventDefault();
          if (chosen.length === 0) setCleared(true);
          else commit([]);
        }}
        sx={rowSx}
      >
        <Checkbox size="small" checked={chosen.length === 0 && !cleared} tabIndex={-1} sx={{ p: 0.25 }} slotProps={{ input: { 'aria-label': allLabel } }} />
        <Box component="span" sx={{ fontWeight: 600 }}>
          {allLabel}
        </Box>
      </ButtonBase>
      {options.map((option) => (
        <ButtonBase
          key={option.value}
          data-option={option.value}
          onClick={(event) => act(option.value, addsToChoice(event))}
          onKeyDown={keys(option.value)}
          sx={rowSx}
        >
          <Checkbox
            size="small"
            checked={ticked.has(option.value)}
            tabIndex={-1}
            sx={{ p: 0.25 }}
            slotProps={{ input: { 'aria-label': option.label } }}
            onClick={(event) => {
              event.stopPropagation();
              act(option.value, true);
            }}
          />
          <Box component="span">{option.label}</Box>
          {option.hint && (
            <Box component="span" sx={{ fontSize: 11, color: '#7b7b85' }}>
              {option.hint}
            </Box>
          )}
          {option.sublabel && (
            <Box component="span" sx={{ ml: 'auto', pl: 2, fontSize: 12, color: '#5c5c66', fontVariantNumeric: 'tabular-nums' }}>
              {option.sublabel}
            </Box>
          )}
        </ButtonBase>
      ))}
      <Box sx={{ fontSize: 11, color: '#7b7b85', px: 1, pt: 0.75 }}>Click = only this · box = add</Box>
    </Box>
  );
}

export interface SingleChoiceListProps {
  caption: string;
  options: TokenOption[];
  chosen: string;
  onCommit: (value: string) => void;
}

export function SingleChoiceList({ caption, options, chosen, onCommit }: SingleChoiceListProps) {
  return (
    <Box role="group" aria-label={caption}>
      <ListCaption>{caption}</ListCaption>
      {options.map((option) => {
        const selected = option.value === chosen;
        return (
          <ButtonBase
            key={option.value}
            data-option={option.value}
            aria-pressed={selected}
            onClick={() => onCommit(option.value)}
            sx={{ ...rowSx, color: selected ? 'primary.main' : 'text.primary', fontWeight: selected ? 600 : 400 }}
          >
            <Box component="span" sx={{ width: 16, textAlign: 'center' }}>
              {selected ? '✓' : ''}
            </Box>
            {option.label}
          </ButtonBase>
        );
      })}
    </Box>
  );
}
