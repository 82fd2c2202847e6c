import { Box } from '@mui/material';
import { memo } from 'react';
import { badgeLook } from './typeBadge';

/** A player-type badge of a given size; the title names the type unless one is given. Drawn again
 *  only when one of these changes (a replayer's seats draw theirs on many steps). */
export const TypeBadge = memo(function TypeBadge({ value, size, title }: { value: string; size: number; title?: string }) {
  const look = badgeLook(value);
  return (
    <Box
      component="span"
      title={title ?? look.title}
      data-badge={look.kind}
      sx={{ display: 'inline-grid', placeItems: 'center', width: size, height: size, flex: 'none' }}
    >
      <Box
        component="span"
        sx={{
          width: Math.round(size * 0.55),
          height: Math.round(size * 0.55),
          borderRadius: '50%',
          boxSizing: 'border-box',
          ...(look.kind === 'anyone' ? { border: `2px solid rgba(${look.colour}, 0.8)` } : { background: `rgba(${look.colour}, ${look.opacity})` }),
        }}
      />
    </Box>
  );
});
