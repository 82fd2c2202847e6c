// The star of the hand dialog: marks a hand for review, or unmarks it.
import { ButtonBase } from '@mui/material';
import { useEffect, useRef, useState } from 'react';
import { StarFilledIcon, StarIcon } from './icons';

export function markPath(handId: string): string {
  return `/api/hand-marks?hand_id=${encodeURIComponent(handId)}`;
}

type MarkState = 'unread' | 'marked' | 'unmarked';

export function MarkHandButton({ handId }: { handId: string }) {
  const [state, setState] = useState<MarkState>('unread');
  const [failed, setFailed] = useState(false);
  const changing = useRef(false);

  useEffect(() => {
    let live = true;
    setState('unread');
    setFailed(false);
    void (async () => {
      try {
        const response = await fetch(markPath(handId));
        if (!response.ok) throw new Error(`HTTP ${response.status}`);
        const reply = (await response.json()) as { marked?: unknown } | null;
        if (live) setState(reply?.marked === true ? 'marked' : 'unmarked');
      } catch (error) {
        console.error(`[MarkHandButton] hand ${handId} | mark not read`, error);
        if (live) setState('unmarked');
      }
    })();
    return () => {
      live = false;
    };
  }, [handId]);

  const toggle = async () => {
    if (state === 'unread' || changing.current) return;
    const marking = state === 'unmarked';
    changing.current = true;
    setState(marking ? 'marked' : 'unmarked');
    setFailed(false);
    try {
      const response = await fetch(markPath(handId), { method: marking ? 'PUT' : 'DELETE' });
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
    } catch (error) {
      console.error(`[MarkHandButton] hand ${handId} | ${marking ? 'mark' : 'unmark'} failed`, error);
      setState(marking ? 'unmarked' : 'marked');
      setFailed(true);
    } finally {
      changing.current = false;
    }
  };

  const marked = state === 'marked';
  const title = failed ? 'Not saved, try again' : marked ? 'Marked for review' : 'Mark for review';
  return (
    <ButtonBase
      data-testid="mark-hand"
      aria-label={title}
      title={title}
      aria-pressed={marked}
      disabled={state === 'unread'}
      onClick={() => void toggle()}
      sx={{
        width: 32,
        height: 32,
        borderRadius: '50%',
        fontSize: 20,
        color: failed ? '#ef3f3f' : marked ? '#fb4e04' : '#7b7b85',
        '&.Mui-disabled': { opacity: 0.45 },
      }}
    >
      {marked ? <StarFilledIcon size={20} /> : <StarIcon size={20} />}
    </ButtonBase>
  );
}
