// One seat: cards above a plate with the name, position and a label, a badge at its left, the
// dealer button, and the strip of the seat's actions below.
import { Box } from '@mui/material';
import { memo, type ReactNode } from 'react';
import type { LogToken } from '../../../lib/replay/actionLog';
import { platePosition } from '../../../lib/replay/positions';
import type { SeatView } from '../../../lib/replay/tableState';
import { TypeBadge } from '../TypeBadge';
import { PlayingCard } from './PlayingCard';
import { seatLabel } from './seatLabel';

export type BadgeDrawer = (size: number) => ReactNode;

export interface SeatPlateProps {
  view: SeatView;
  amount: (valueBB: number) => string;
  narrow: boolean;
  badge?: BadgeDrawer;
  alias?: string;
  strip: LogToken[] | null;
}

function SeatPlateView({ view, amount, narrow, badge, alias, strip }: SeatPlateProps) {
  const hasBadge = true;
  const width = narrow ? (hasBadge ? 119 : 105) : hasBadge ? 125 : 113;
  const cardWidth = Math.round(36 * (view.isHero && !narrow ? 1.15 : 1));
  const cardHeight = Math.round(cardWidth * 1.4);
  const label = seatLabel(view, amount, narrow);
  const justFolded = view.actionKind === 'FOLD';
  const showName = view.name !== '' && view.name.toLowerCase() !== view.pos.toLowerCase();
  const cards = view.cards === undefined ? null : view.cards.length === 0 ? [null, null] : view.cards;
  const overlapBy = cards && cards.length > 2 ? Math.round(cardWidth * 0.42) : -3;
  return (
    <Box
      data-seat={view.seat}
      data-folded={view.folded}
      data-to-act={view.toAct}
      data-winner={view.isWinner}
      sx={{
        position: 'relative',
        width,
        // The badge hangs 23 px out to the left: the seat's box includes it.
        pl: '23px',
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'center',
        opacity: view.folded ? (justFolded ? 0.6 : 0.4) : 1,
        filter: view.folded && !justFolded ? 'grayscale(1)' : 'none',
      }}
    >
      <Box sx={{ height: cardHeight - 13, position: 'relative', display: 'flex', alignItems: 'flex-start', justifyContent: 'center', width: '100%' }}>
        {cards && (
          <Box sx={{ display: 'flex', position: 'relative', zIndex: 0 }}>
            {cards.map((card, i) => (
              <Box key={i} sx={{ ml: i === 0 ? 0 : `${-overlapBy}px` }}>
                <PlayingCard card={card} width={cardWidth} />
              </Box>
            ))}
            {view.isDealer && <DealerButton />}
          </Box>
        )}
        {!cards && view.isDealer && (
          <Box sx={{ position: 'absolute', right: 24, bottom: 2 }}>
            <DealerButton inline />
          </Box>
        )}
      </Box>
      <Box
        sx={{
          position: 'relative',
          zIndex: 1,
          width: '100%',
          height: 40,
          boxSizing: 'border-box',
          borderRadius: '7px',
          background: view.isWinner ? '#deeeea' : '#f1f1f3',
          pl: hasBadge ? '26px' : '8px',
          pr: '8px',
          display: 'flex',
          flexDirection: 'column',
          justifyContent: 'center',
          outline: view.toAct ? '2px solid #fb4e04' : 'none',
          boxShadow: view.toAct ? '0 0 14px rgba(251,78,4,0.45)' : view.isWinner ? '0 0 14px rgba(64,146,69,0.5)' : '0 1px 2px rgba(0,0,0,0.08)',
        }}
      >
        <Box
          sx={{
            position: 'absolute',
            left: -23,
            top: -3,
            width: 46,
            height: 46,
            borderRadius: '50%',
            background: '#fafafa',
            boxShadow: '0 1px 3px rgba(0,0,0,0.18)',
            display: 'grid',
            placeItems: 'center',
            overflow: 'hidden',
          }}
        >
          {badge ? badge(46) : <TypeBadge value={view.isHero ? 'HERO' : (alias ?? '')} size={46} />}
        </Box>
        {showName && (
          <Box sx={{ fontSize: 11.5, lineHeight: 1.15, fontWeight: 600, color: '#161616', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>
            {view.name}
          </Box>
        )}
        <Box sx={{ display: 'flex', alignItems: 'center', gap: '4px', minWidth: 0 }}>
          {view.pos !== '' && (
            <Box
              component="span"
              sx={{ fontSize: 9.5, fontWeight: 700, color: '#5c5c66', background: '#e1e1e4', borderRadius: '4px', px: '4px', lineHeight: '14px' }}
            >
              {platePosition(view.pos)}
            </Box>
          )}
          <Box
            component="span"
            data-label
            sx={{ ml: 'auto', fontSize: label.fontSize, fontWeight: 700, color: label.colour, whiteSpace: 'nowrap', fontVariantNumeric: 'tabular-nums' }}
          >
            {label.text}
          </Box>
        </Box>
      </Box>
      {strip && strip.length > 0 && (
        <Box
          data-strip
          sx={{ mt: '3px', display: 'flex', alignItems: 'center', gap: '2px', background: '#dbdbdf', borderRadius: '4px', px: '4px', height: 14 }}
        >
          {strip.map((token, i) => (
            <Box key={`${strip.length}-${i}`} component="span" sx={{ display: 'flex', alignItems: 'center', gap: '2px' }}>
              {i > 0 && strip[i - 1].street !== token.street && <Box component="span" sx={{ width: '1px', height: 9, background: '#9a9aa3' }} />}
              <Box
                component="span"
                sx={{
                  fontSize: 9,
                  fontWeight: 700,
                  color: '#5c5c66',
                  ...(i === strip.length - 1 ? { animation: 'sv-fade-in 0.3s ease-out' } : {}),
                  '@keyframes sv-fade-in': { from: { opacity: 0 }, to: { opacity: 1 } },
                }}
              >
                {token.text}
              </Box>
            </Box>
          ))}
        </Box>
      )}
    </Box>
  );
}

const sameValue = (a: unknown, b: unknown) =>
  a === b ||
  (Array.isArray(a) && Array.isArray(b)
    ? a.join() === b.join()
    : typeof a === 'object' && a !== null && typeof b === 'object' && b !== null && JSON.stringify(a) === JSON.stringify(b));

function sameView(a: SeatView, b: SeatView): boolean {
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]) as Set<keyof SeatView>;
  for (const key of keys) if (!sameValue(a[key], b[key])) return false;
  return true;
}

const stripText = (strip: LogToken[] | null) => (strip === null ? null : strip.map((t) => `${t.street}:${t.text}`).join());

/** Most seats do not change from one step to the next: those are not drawn again. */
export const SeatPlate = memo(
  SeatPlateView,
  (a, b) =>
    a.amount === b.amount &&
    a.narrow === b.narrow &&
    a.badge === b.badge &&
    a.alias === b.alias &&
    sameView(a.view, b.view) &&
    stripText(a.strip) === stripText(b.strip),
);

function DealerButton({ inline }: { inline?: boolean }) {
  return (
    <Box
      aria-label="Dealer"
      sx={{
        position: inline ? 'static' : 'absolute',
        right: -8,
        top: -6,
        width: 16,
        height: 16,
        borderRadius: '50%',
        background: '#26262b',
        color: '#fff',
        fontSize: 9,
        fontWeight: 800,
        display: 'grid',
        placeItems: 'center',
        zIndex: 2,
      }}
    >
      D
    </Box>
  );
}
