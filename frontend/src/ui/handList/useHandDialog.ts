// The hand dialog's loading: the service's structured hand, else the room's text read here, else
// "Failed to load hand". Each opening takes a request number; answers of older ones are dropped.
// While a slow service keeps the player waiting, the row's own text stands in for its answer.
import { useCallback, useMemo, useRef, useState } from 'react';
import { errorText } from '../../lib/errorText';
import { readHandText } from '../../lib/handReader';
import { readParsedHand, type ParsedHand } from '../../lib/replay/types';
import type { HandRow } from './handQuery';
import { VIEWER_OPTIONS } from './HandViewer';
import { useSlow } from '../slowService';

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

/** The row's own text read as a hand, or null when it has none that reads. */
function rowTextHand(row: HandRow | null): ParsedHand | null {
  if (row?.raw_text === undefined || row.raw_text.trim() === '') return null;
  try {
    return readHandText(row.raw_text, VIEWER_OPTIONS);
  } catch {
    return null;
  }
}

export interface HandDialog {
  open: boolean;
  loading: boolean;
  /** The service has been slow to answer. */
  slow: boolean;
  error: string | null;
  /** The hand to show: the loaded one, or while a slow load lasts the row's text read as one. */
  hand: ParsedHand | null;
  /** The hand shown is the row's text standing in for the service's slow answer. */
  standIn: boolean;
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
  const [row, setRow] = useState<HandRow | null>(null);
  const [waiting, setWaiting] = useState<number | null>(null);
  const slow = useSlow(waiting);

  const show = useCallback((shown: HandRow) => {
    if (!shown.hand_id) return;
    const mine = ++request.current;
    setLoading(true);
    setWaiting(mine);
    setError(null);
    setHand(null);
    setRow(shown);
    setOpen(true);
    loadHand(shown).then(
      (loaded) => {
        if (mine !== request.current) return;
        setHand(loaded);
        setError(null);
        setLoading(false);
        setWaiting(null);
      },
      (failure: unknown) => {
        if (mine !== request.current) return;
        setError(errorText(failure, LOAD_FAILED));
        setLoading(false);
        setWaiting(null);
      },
    );
  }, []);

  const close = useCallback(() => {
    request.current += 1;
    setOpen(false);
    setHand(null);
    setRow(null);
    setError(null);
    setLoading(false);
    setWaiting(null);
  }, []);

  const standIn = useMemo(() => (loading && slow ? rowTextHand(row) : null), [loading, slow, row]);
  return {
    open,
    loading,
    slow: loading && slow,
    error,
    hand: standIn ?? hand,
    standIn: standIn !== null,
    handId: row?.hand_id ?? null,
    time: row?.timestamp ?? null,
    show,
    close,
  };
}
