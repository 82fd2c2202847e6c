// The key field of one hotkey row: shows the accelerator; a click, Enter or Space makes it listen
// for the next key press, which becomes the new accelerator. While it listens the program's hotkeys
// are paused, so a bound accelerator is captured instead of being run.
import { InputBase, Tooltip } from '@mui/material';
import { memo, useCallback, useEffect, useRef, useState } from 'react';
import { invoke } from '../../lib/bridge';
import { capturePress, displayKey, isSuperKey } from './hotkeys';

const ignore = () => undefined;

export interface KeyFieldProps {
  action: string;
  value: string;
  onChange: (action: string, text: string) => void;
}

export const KeyField = memo(function KeyField({ action, value, onChange }: KeyFieldProps) {
  const [listening, setListening] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  // The key watch of the current listening period; ending it resumes the hotkeys, once.
  const watch = useRef<((event: KeyboardEvent) => void) | null>(null);
  // Started by a key, the field keeps the focus once it has its key, so that Tab goes on from it.
  const byKeys = useRef(false);

  const stop = useCallback(() => {
    const handler = watch.current;
    if (!handler) return;
    watch.current = null;
    window.removeEventListener('keydown', handler, true);
    window.removeEventListener('keyup', handler, true);
    setListening(false);
    invoke('hotkeys_pause', { on: false }).catch(ignore);
  }, []);

  const start = useCallback(() => {
    if (watch.current) return;
    const superHeld = new Set<string>();
    const handler = (event: KeyboardEvent) => {
      if (event.type === 'keyup') {
        if (isSuperKey(event)) superHeld.delete(event.code);
        return;
      }
      // Ahead of every other handler: the press belongs to this field alone.
      event.preventDefault();
      event.stopImmediatePropagation();
      if (isSuperKey(event)) superHeld.add(event.code);
      const capture = capturePress(event, superHeld.size > 0);
      if (capture.kind === 'wait') return;
      stop();
      if (!byKeys.current) input.current?.blur();
      if (capture.kind === 'set') onChange(action, capture.text);
    };
    watch.current = handler;
    window.addEventListener('keydown', handler, true);
    window.addEventListener('keyup', handler, true);
    setListening(true);
    invoke('hotkeys_pause', { on: true }).catch(ignore);
  }, [action, onChange, stop]);

  // Leaving the page ends the listening too.
  useEffect(() => stop, [stop]);

  const shown = displayKey(value);
  // One element tree whatever the state: swapping it would take the focus away from the field.
  return (
    <Tooltip title={listening ? '' : shown}>
      <InputBase
        readOnly
        value={listening ? '' : shown}
        placeholder={listening ? 'Press a key' : 'None'}
        onClick={() => {
          byKeys.current = false;
          if (watch.current) stop();
          else start();
        }}
        // Enter or Space starts the listening as a click does; while it listens, the watch takes
        // every press first.
        onKeyDown={(event) => {
          if (watch.current || (event.key !== 'Enter' && event.key !== ' ')) return;
          if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
          event.preventDefault();
          byKeys.current = true;
          start();
        }}
        onBlur={stop}
        className={listening ? 'Mui-focused' : undefined}
        inputRef={input}
        inputProps={{ 'aria-label': 'Hotkey', 'data-listening': listening }}
        sx={{
          width: 160,
          height: 28,
          flex: 'none',
          border: '1px solid',
          borderColor: listening ? 'primary.main' : 'divider',
          boxShadow: listening ? '0 0 0 1px #FC4C02' : 'none',
          // A field that only listens has no typing look of its own: the keyboard's focus shows as
          // the pages' ring until a click makes it listen.
          '&:has(input:focus-visible)': listening ? {} : { outline: 'var(--sv-focus-ring)', outlineOffset: '2px' },
          borderRadius: 1,
          bgcolor: 'background.paper',
          cursor: 'pointer',
          '& input': {
            cursor: 'pointer',
            fontSize: 13,
            fontWeight: 600,
            px: '8px',
            py: 0,
            height: '100%',
            textOverflow: 'ellipsis',
            overflow: 'hidden',
            whiteSpace: 'nowrap',
          },
        }}
      />
    </Tooltip>
  );
});
