// Copying a hand (for the pool-on host): the forum text or the room's text, and the share link.
import { ButtonBase, Menu, MenuItem } from '@mui/material';
import { useEffect, useRef, useState } from 'react';
import { siteAddress } from '../../lib/config';
import type { ParsedHand } from '../../lib/replay/types';
import { forumText, handLink } from './forumText';
import { CheckIcon, ClipboardIcon, LinkIcon } from './icons';

export const COPIED_MS = 1800;

function useCopied(): [boolean, () => void] {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  return [
    copied,
    () => {
      setCopied(true);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopied(false), COPIED_MS);
    },
  ];
}

const iconButton = { width: 32, height: 32, borderRadius: '50%', fontSize: 16, color: '#5c5c66' } as const;

type RoomText = { state: 'unknown' } | { state: 'known'; text: string } | { state: 'unavailable' };

export function CopyHandButton({ hand, handId }: { hand: ParsedHand; handId: string }) {
  const anchor = useRef<HTMLButtonElement>(null);
  const [open, setOpen] = useState(false);
  const [roomText, setRoomText] = useState<RoomText>({ state: 'unknown' });
  const [copied, markCopied] = useCopied();

  const openMenu = async () => {
    setOpen(true);
    if (roomText.state !== 'unknown') return;
    try {
      const response = await fetch(`/api/hand-stats/text?id=${encodeURIComponent(handId)}`);
      if (response.status === 401 || response.status === 404) {
        setRoomText({ state: 'unavailable' });
        return;
      }
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      const reply = (await response.json()) as { raw_text?: unknown } | null;
      if (typeof reply?.raw_text !== 'string') throw new Error('no raw_text in the reply');
      setRoomText({ state: 'known', text: reply.raw_text });
    } catch (error) {
      console.error(`[CopyHandButton] hand=${handId} text not read:`, error);
    }
  };

  const copy = async (text: string) => {
    setOpen(false);
    try {
      await navigator.clipboard.writeText(text);
      markCopied();
    } catch (error) {
      console.error('[CopyHandButton] clipboard write failed:', error);
    }
  };

  return (
    <>
      <ButtonBase
        ref={anchor}
        aria-label="Copy"
        title={copied ? 'Copied' : 'Copy'}
        onClick={() => void openMenu()}
        sx={{ ...iconButton, color: copied ? '#1a9547' : iconButton.color }}
      >
        {copied ? <CheckIcon /> : <ClipboardIcon />}
      </ButtonBase>
      <Menu open={open} anchorEl={anchor.current} onClose={() => setOpen(false)} sx={{ zIndex: 1500 }}>
        <MenuItem title="The hand as text, with the population at each decision" onClick={() => void copy(forumText(hand, siteAddress, handId))}>
          For a forum
        </MenuItem>
        <MenuItem
          title={roomText.state === 'unavailable' ? 'Not available for this hand' : "The room's text: paste it in a Community post"}
          disabled={roomText.state !== 'known'}
          onClick={() => roomText.state === 'known' && void copy(roomText.text)}
        >
          Hand history
        </MenuItem>
      </Menu>
    </>
  );
}

export function ShareButton({ handId, step }: { handId: string; step: number }) {
  const [copied, markCopied] = useCopied();
  const link = handLink(siteAddress, handId) + (step > 0 ? `?step=${step}` : '');
  const title = copied ? 'Link copied' : step > 0 ? `Share: copy the link to this hand, at step ${step}` : 'Share: copy the link to this hand';
  return (
    <ButtonBase
      aria-label={title}
      title={title}
      onClick={() =>
        void navigator.clipboard.writeText(link).then(markCopied, (error: unknown) => console.error('[CopyHandButton] clipboard write failed:', error))
      }
      sx={{ ...iconButton, color: copied ? '#1a9547' : iconButton.color }}
    >
      {copied ? <CheckIcon /> : <LinkIcon />}
    </ButtonBase>
  );
}
