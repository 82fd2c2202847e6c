// The hand dialog's loading: the service's structured hand, else the room's text read here, else
// "Failed to load hand". Each opening takes a request number; answers of older ones are dropped.
import { useCallback, useRef, useState } from 'react';
import { errorText } from '../../lib/errorText';
import { readHandText } from '../../lib/handReader';
import { readParsedHand, type ParsedHand } from '../../lib/replay/types';
import type { HandRow } from './handQuery';
import { VIEWER_OPTIONS } from './HandViewer';

export const LOAD_FAILED = 'Failed to load hand';

export function parsedPath(handId: string): string {
  return `/api/stats/hand/parsed/${encodeURIComponent(handId)}`;
}

/** The structured hand, or the room's text read as one; throws the failure to show. */
export async function loadHand(row: HandRow): Promise<ParsedHand> {
  try {
    const response = await fetch(parsedPath(row.hand_id));
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    const hand = readParsedHand(JSON.parse(await response.text()));
    if (!hand) throw new Error('the reply is not a hand');
    return hand;
  } catch (failure) {
    if (row.raw_text === undefined || row.raw_text.trim() === '') {
      console.error(`[HandList] hand ${row.hand_id} not loaded`, failure);
      throw new Error(LOAD_FAILED);
    }
    return readHandText(row.raw_text, VIEWER_OPTIONS);
  }
}

export interface HandDialog {
  open: boolean;
  loading: boolean;
  error: string | null;
  hand: ParsedHand | null;
  handId: string | null;
  /** When the hand was played, as the list gives it. */
  time: string | null;
  show: (row: HandRow) => void;
  close: () => void;
}

export function useHandDialog(): HandDialog {
  const request = useRef(0);
  const [open, setOpen] = useState(false);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [hand, setHand] = useState<ParsedHand | null>(null);
  const [handId, setHandId] = useState<string | null>(null);
  const [time, setTime] = useState<string | null>(null);

  const show = useCallback((row: HandRow) => {
    if (!row.hand_id) return;
    const mine = ++request.current;
    setLoading(true);
    setError(null);
    setHand(null);
    setHandId(row.hand_id);
    setTime(row.timestamp ?? null);
    setOpen(true);
    loadHand(row).then(
      (loaded) => {
        if (mine !== request.current) return;
        setHand(loaded);
        setError(null);
        setLoading(false);
      },
      (failure: unknown) => {
        if (mine !== request.current) return;
        setError(errorText(failure, LOAD_FAILED));
        setLoading(false);
      },
    );
  }, []);

  const close = useCallback(() => {
    request.current += 1;
    setOpen(false);
    setHand(null);
    setHandId(null);
    setTime(null);
    setError(null);
    setLoading(false);
  }, []);

  return { open, loading, error, hand, handId, time, show, close };
}
