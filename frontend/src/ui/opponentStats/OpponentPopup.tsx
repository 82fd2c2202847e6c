// An opponent's statistic as the opponent window and the HUD editor's preview show it: where it
// stands among the player's opponents, and its detail (results against the opponent, preflop
// matrix or postflop table).
import { Box } from '@mui/material';
import type { PreflopSpot } from '../../lib/hud/lineStats';
import { isRecord, type PopupKind, type PopupTarget } from '../../lib/hud/model';
import { OpponentPostflop } from './OpponentPostflop';
import { OpponentPreflop, type Game } from './OpponentPreflop';
import { OpponentResults } from './OpponentResults';
import { StatScale } from './StatScale';
import { read_scale } from './statScale';

export const target_kind = (target: PopupTarget): PopupKind => (target.results ? 'results' : target.postflop ? 'postflop' : 'preflop');

export function target_game(target: PopupTarget): Game | null {
  const variant = target.variant;
  if (typeof variant !== 'string' || variant === '') return null;
  const [format = '', cardGame = ''] = variant.split('_');
  return { variant, cardGame, format };
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');

function readSpot(value: unknown): PreflopSpot | null {
  if (!isRecord(value) || typeof value.scenario !== 'string') return null;
  return value as unknown as PreflopSpot;
}

export interface PopupContentProps {
  kind: PopupKind;
  opponent: { name: string; site: string; label?: string };
  size: string;
  stats: Record<string, unknown> | null;
  game: Game | null;
  spot: PreflopSpot | null;
}

export function PopupContent({ kind, opponent, size, stats, game, spot }: PopupContentProps) {
  if (kind === 'results') return <OpponentResults opponent={opponent} size={size} game={game} />;
  if (kind === 'postflop') return <OpponentPostflop stats={stats ?? {}} />;
  return <OpponentPreflop opponent={opponent} size={size} game={game} spot={spot} />;
}

export function OpponentPopup({ target }: { target: PopupTarget }) {
  const stat = text(target.stat);
  const scale = read_scale(target.scale);
  return (
    <Box>
      <Box sx={{ display: 'flex', alignItems: 'baseline', gap: '12px', mb: '12px', fontSize: 14, fontWeight: 700, color: '#26262d' }}>
        {stat !== '' && <Box sx={{ color: '#fb4e04' }}>{stat}</Box>}
        <Box>
          {text(target.label)}{' '}
          <Box component="span" sx={{ color: '#7a7a85' }}>
            · {text(target.site)}
          </Box>
        </Box>
      </Box>
      {scale && <StatScale scale={scale} />}
      <PopupContent
        kind={target_kind(target)}
        opponent={{ name: text(target.name), site: text(target.site), label: text(target.label) }}
        size={text(target.size)}
        stats={isRecord(target.postflop) ? target.postflop : null}
        game={target_game(target)}
        spot={readSpot(target.spot)}
      />
    </Box>
  );
}
