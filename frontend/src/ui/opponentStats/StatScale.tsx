// The bar that places an opponent's statistic among the player's opponents: blue below the low
// bound, red above the high one, a tick at the average and a dot for the opponent.
import { Box } from '@mui/material';
import { useEffect, useState } from 'react';
import { read_bounds, scale_geometry, scale_path, written_share, type ScaleBounds, type ScaleInput } from './statScale';

const GREY = '#5c5c66';
const BLUE = '#1b7ef8';
const RED = '#f53737';
const ZONE_COLOURS = { lo: BLUE, hi: RED, mid: '#222226' } as const;

/** The bounds depend on the reference and the sample size only, not on the opponent's count. */
async function fetchBounds(scale: Pick<ScaleInput, 'ref' | 'n'>): Promise<ScaleBounds> {
  const reply = await fetch(scale_path(scale));
  if (!reply.ok) throw new Error(`HTTP ${reply.status}`);
  const bounds = read_bounds(await reply.json());
  if (!bounds) throw new Error('the scale reply is no object');
  return bounds;
}

const BLOCK = {
  flex: '1 1 auto',
  maxWidth: 420,
  height: 46,
  m: '0 10px 12px',
  position: 'relative',
  fontSize: 11,
  fontWeight: 700,
  fontVariantNumeric: 'tabular-nums',
} as const;

export function StatScale({ scale }: { scale: ScaleInput }) {
  const { k, n, ref } = scale;
  const [answer, setAnswer] = useState<{ key: string; bounds: ScaleBounds } | null>(null);
  const key = `${ref}|${n}`;

  useEffect(() => {
    let live = true;
    void fetchBounds({ n, ref }).then(
      (bounds) => live && setAnswer({ key: `${ref}|${n}`, bounds }),
      (error) => live && console.error('[selvanite] stat scale not read', error),
    );
    return () => {
      live = false;
    };
  }, [n, ref]);

  if (!answer || answer.key !== key) return <Box className="stat-scale" sx={BLOCK} />;
  const { blue, red } = answer.bounds;
  const g = scale_geometry(scale, answer.bounds);
  const at = (w: number) => `${g.place(w)}%`;
  const rounded = { borderRadius: 999 };

  return (
    <Box className="stat-scale" title={`${k}/${n} · average of your opponents ${written_share(ref)}`} sx={BLOCK}>
      <Box className="stat-scale-avg" sx={{ position: 'absolute', top: 0, left: at(ref), transform: 'translateX(-50%)', color: GREY, whiteSpace: 'nowrap' }}>
        Avg {written_share(ref)}
      </Box>
      <Box className="stat-scale-bar" sx={{ position: 'absolute', top: 19, left: 0, right: 0, height: 8 }}>
        <Box className="stat-scale-mid" sx={{ position: 'absolute', inset: 0, background: GREY, opacity: 0.3, ...rounded }} />
        {blue !== null && (
          <Box
            className="stat-scale-lo"
            sx={{ position: 'absolute', top: 0, bottom: 0, left: 0, width: at(blue), background: BLUE, borderRadius: '999px 0 0 999px' }}
          />
        )}
        {red !== null && (
          <Box
            className="stat-scale-hi"
            sx={{ position: 'absolute', top: 0, bottom: 0, left: at(red), right: 0, background: RED, borderRadius: '0 999px 999px 0' }}
          />
        )}
        <Box
          className="stat-scale-tick"
          sx={{ position: 'absolute', top: -4, bottom: -4, width: 2, left: at(ref), transform: 'translateX(-50%)', background: GREY }}
        />
        <Box
          className={`stat-scale-dot stat-scale-dot-${g.zone}`}
          sx={{
            position: 'absolute',
            top: -3,
            left: at(g.c),
            width: 14,
            height: 14,
            transform: 'translateX(-50%)',
            borderRadius: '50%',
            background: ZONE_COLOURS[g.zone],
            boxShadow: '0 0 0 2px rgba(0,0,0,0.6)',
          }}
        />
      </Box>
      <Box className="stat-scale-bounds" sx={{ position: 'absolute', top: 32, left: 0, right: 0, whiteSpace: 'nowrap' }}>
        {blue !== null && (
          <Box component="span" className="stat-scale-lo-label" sx={{ position: 'absolute', right: `${100 - g.place(blue)}%`, color: BLUE }}>
            ≤ {written_share(blue)}
          </Box>
        )}
        {red !== null && (
          <Box component="span" className="stat-scale-hi-label" sx={{ position: 'absolute', left: at(red), color: RED }}>
            ≥ {written_share(red)}
          </Box>
        )}
      </Box>
    </Box>
  );
}
