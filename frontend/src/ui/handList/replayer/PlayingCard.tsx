// A card on the table: its face on the suit's colours, or its back.
import { Box } from '@mui/material';
import { memo } from 'react';
import { suitGradient, suitOf } from '../cardLook';

/** A card is the same from step to step: it is drawn again only when its face or size changes. */
export const PlayingCard = memo(function PlayingCard({ card, width }: { card: string | null; width: number }) {
  const height = Math.round(width * 1.4);
  const base = {
    width,
    height,
    borderRadius: `${Math.max(3, Math.round(width * 0.12))}px`,
    flex: 'none',
    boxShadow: '0 1px 3px rgba(0,0,0,0.25)',
    boxSizing: 'border-box',
  } as const;
  if (card === null) {
    return (
      <Box data-card="back" sx={{ ...base, background: 'repeating-linear-gradient(135deg, #26262b 0 4px, #1c1c20 4px 8px)', border: '2px solid #fafafa' }} />
    );
  }
  const suit = suitOf(card);
  const rank = card[0] === 'T' ? '10' : card[0];
  if (width < 28) {
    return (
      <Box
        data-card={card}
        title={`${card[0]}${suit.symbol}`}
        sx={{
          ...base,
          background: suitGradient(card),
          color: '#fff',
          display: 'flex',
          flexDirection: 'column',
          alignItems: 'center',
          justifyContent: 'center',
          fontWeight: 700,
          lineHeight: 1,
          fontSize: Math.round(width * 0.55),
        }}
      >
        <span>{rank}</span>
        <span>{suit.symbol}</span>
      </Box>
    );
  }
  return (
    <Box
      data-card={card}
      title={`${card[0]}${suit.symbol}`}
      sx={{ ...base, position: 'relative', background: suitGradient(card), color: '#fff', fontWeight: 700, lineHeight: 1 }}
    >
      <Box
        component="span"
        sx={{
          position: 'absolute',
          left: '12%',
          top: '8%',
          fontSize: Math.round(width * 0.36),
          display: 'flex',
          flexDirection: 'column',
          alignItems: 'center',
        }}
      >
        <span>{rank}</span>
        <span style={{ fontSize: '0.85em' }}>{suit.symbol}</span>
      </Box>
      <Box
        component="span"
        sx={{ position: 'absolute', right: '10%', bottom: '6%', fontSize: Math.round(width * 0.62), letterSpacing: rank === '10' ? '-0.06em' : 0 }}
      >
        {rank}
      </Box>
    </Box>
  );
});
