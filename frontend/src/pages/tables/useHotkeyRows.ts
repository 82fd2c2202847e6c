// The hotkey rows while the page is open: asked once, replaced by the answer of every change, and
// by the start-up hand-over's answer when that lands after the page asked.
import { useCallback, useEffect, useRef, useState } from 'react';
import { invoke } from '../../lib/bridge';
import { onHandedOverHotkeys } from '../../lib/handedOverHotkeys';
import { saveViewerPref } from '../../lib/viewerPrefs';
import { asHotkeyRows, keysOf, type HotkeyRow } from './hotkeys';

const unexpected = (reply: unknown) => new Error(`unexpected reply: ${JSON.stringify(reply)?.slice(0, 200)}`);

export interface HotkeyRowsState {
  rows: HotkeyRow[];
  changeKey: (action: string, text: string) => void;
}

export function useHotkeyRows(): HotkeyRowsState {
  const [rows, setRows] = useState<HotkeyRow[]>([]);
  const rowsNow = useRef<HotkeyRow[]>([]);
  // The map last sent, until its answer arrives: a second change made before then builds on it
  // rather than on rows that do not hold the first change yet.
  const pending = useRef<{ keys: Record<string, string>; number: number } | null>(null);
  const sentCount = useRef(0);
  const live = useRef(true);

  const show = useCallback((next: HotkeyRow[]) => {
    rowsNow.current = next;
    setRows(next);
  }, []);

  useEffect(() => {
    live.current = true;
    const take = (tag: string) => (reply: unknown) => {
      if (!live.current) return;
      const next = asHotkeyRows(reply);
      if (next) show(next);
      else console.error(tag, unexpected(reply));
    };
    const end = onHandedOverHotkeys(take('[selvanite] hotkeys'));
    invoke('hotkeys').then(take('[selvanite] hotkeys'), (error) => live.current && console.error('[selvanite] hotkeys', error));
    return () => {
      live.current = false;
      end();
    };
  }, [show]);

  const changeKey = useCallback(
    (action: string, text: string) => {
      const keys = { ...(pending.current?.keys ?? keysOf(rowsNow.current)), [action]: text };
      const number = ++sentCount.current;
      pending.current = { keys, number };
      void saveViewerPref('track_hotkeys', keys);
      const settle = () => {
        if (pending.current?.number === number) pending.current = null;
      };
      invoke('set_hotkeys', { keys }).then(
        (reply) => {
          settle();
          if (!live.current) return;
          const next = asHotkeyRows(reply);
          if (next) show(next);
          else console.error('[selvanite] set hotkeys', unexpected(reply));
        },
        (error) => {
          settle();
          if (live.current) console.error('[selvanite] set hotkeys', error);
        },
      );
    },
    [show],
  );

  return { rows, changeKey };
}
