// The hand dialog's content: the header lines and the host's buttons in the replayer's corners.
import { Box, ButtonBase } from '@mui/material';
import { useMemo, useState, useSyncExternalStore } from 'react';
import type { ParsedHand } from '../../lib/replay/types';
import { CopyHandButton, ShareButton } from './CopyHandButton';
import { headerLines } from './handHeader';
import { CloseIcon, PersonIcon } from './icons';
import { MarkHandButton } from './MarkHandButton';
import type { BadgeDrawer } from './replayer/SeatPlate';
import { ReplayerV2, type ReplayOptions } from './replayer/ReplayerV2';

/** What the dialog always asks of the replayer. */
export const VIEWER_OPTIONS: ReplayOptions = { anonymize_players: false, convert_to_bb: true, hide_room_info: false };

const personBadge: BadgeDrawer = (size) => (
  <Box sx={{ color: '#9a9aa3', display: 'grid', placeItems: 'center' }}>
    <PersonIcon size={Math.round(size * 0.62)} />
  </Box>
);

export interface HandViewerProps {
  hand: ParsedHand;
  handId: string;
  /** When the hand was played, as the list gives it. */
  time?: string | null;
  pool: boolean;
  marks: boolean;
  onClose: () => void;
  options?: ReplayOptions;
}

/** The replayer's current step, for what in the corners follows it (the share link). Only those read
 *  it: the dialog is not drawn again on a step. Its readers get each step at once, in the commit that
 *  reported it, so a step is never left waiting behind the next key. */
function stepStore() {
  let step = 0;
  const listeners = new Set<() => void>();
  return {
    get: () => step,
    set: (next: number) => {
      if (next === step) return;
      step = next;
      listeners.forEach((listener) => listener());
    },
    subscribe: (listener: () => void) => {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}
type StepStore = ReturnType<typeof stepStore>;

function SharedStepButton({ handId, steps }: { handId: string; steps: StepStore }) {
  return <ShareButton handId={handId} step={useSyncExternalStore(steps.subscribe, steps.get)} />;
}

export function HandViewer({ hand, handId, time, pool, marks, onClose, options = VIEWER_OPTIONS }: HandViewerProps) {
  const [steps] = useState(stepStore);
  const header = headerLines(hand, time);
  const badges = useMemo(() => (pool ? undefined : Object.fromEntries(hand.players.map((p) => [p.seat, personBadge]))), [hand, pool]);
  const aliases = pool ? options.seat_aliases : undefined;
  // The corners are kept across the replayer's steps (only the share link follows the step), so a
  // step does not draw the header and the buttons again.
  const corner = useMemo(
    () => ({
      left: (
        <Box data-testid="hand-header" sx={{ minWidth: 0 }}>
          <Box sx={{ fontSize: 14, fontWeight: 700, color: '#161616' }}>{header.first}</Box>
          {header.second && <Box sx={{ fontSize: 12, color: '#5c5c66' }}>{header.second}</Box>}
        </Box>
      ),
      right: (
        <>
          {pool && <CopyHandButton hand={hand} handId={handId} />}
          {pool && <SharedStepButton handId={handId} steps={steps} />}
          {marks && <MarkHandButton handId={handId} />}
          <ButtonBase aria-label="Close" title="Close" onClick={onClose} sx={{ width: 32, height: 32, borderRadius: '50%', color: '#5c5c66' }}>
            <CloseIcon />
          </ButtonBase>
        </>
      ),
    }),
    [header.first, header.second, pool, hand, handId, steps, marks, onClose],
  );
  return <ReplayerV2 key={handId} hand={hand} options={options} badges={badges} aliases={aliases} keyboard onStep={steps.set} corner={corner} />;
}
