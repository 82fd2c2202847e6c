// The opponent window's page: the statistic clicked on an overlay, where it stands among the
// player's opponents, and its detail (results against the opponent, preflop matrix or postflop
// table). The window is reused all run: each new target arrives by the event "opponent".
import { Box } from '@mui/material';
import { Component, useEffect, useState, type ReactNode } from 'react';
import { errorText, invoke, listen, type Unlisten } from '../../lib/bridge';
import type { PreflopSpot } from '../../lib/hud/lineStats';
import { isRecord, type PopupKind, type PopupTarget } from '../../lib/hud/model';
import { OpponentPostflop } from './OpponentPostflop';
import { OpponentPreflop, type Game } from './OpponentPreflop';
import { OpponentResults } from './OpponentResults';
import { StatScale } from './StatScale';
import { read_scale } from './statScale';

const RED_BLOCK = { p: 2, fontSize: 14, color: '#ff2226' } as const;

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

interface BoundaryProps {
  children: ReactNode;
  /** A new value clears a shown failure. */
  resetKey?: unknown;
}

export class PageErrorBoundary extends Component<BoundaryProps, { error: unknown; resetKey: unknown; failed: boolean }> {
  override state = { error: null as unknown, resetKey: this.props.resetKey, failed: false };

  static getDerivedStateFromError(error: unknown) {
    return { error, failed: true };
  }

  static getDerivedStateFromProps(props: BoundaryProps, state: { resetKey: unknown }) {
    return props.resetKey !== state.resetKey ? { error: null, failed: false, resetKey: props.resetKey } : null;
  }

  override render() {
    if (!this.state.failed) return this.props.children;
    const error = this.state.error;
    return <Box sx={RED_BLOCK}>{error instanceof Error ? error.message : String(error)}</Box>;
  }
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

export function OpponentPage() {
  const [target, setTarget] = useState<PopupTarget | null>(null);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    let end: Unlisten | null = null;
    listen<unknown>('opponent', (payload) => {
      if (live) setTarget(isRecord(payload) ? payload : null);
    }).then(
      (unlisten) => (live ? (end = unlisten) : unlisten()),
      (error) => console.error('[selvanite] opponent events not heard', error),
    );
    invoke<unknown>('opponent_target').then(
      (reply) => {
        if (!live) return;
        if (isRecord(reply)) setTarget(reply);
        else setFailure('No opponent');
      },
      (error) => live && setFailure(errorText(error)),
    );
    return () => {
      live = false;
      end?.();
    };
  }, []);

  if (target) {
    return (
      <Box sx={{ height: '100vh', overflowY: 'auto', background: '#fafafa', p: 2, boxSizing: 'border-box', color: '#323237' }}>
        {/* The window lives all run: a target that failed to draw does not hold back the next one. */}
        <PageErrorBoundary resetKey={target}>
          <OpponentPopup target={target} />
        </PageErrorBoundary>
      </Box>
    );
  }
  return failure !== null ? <Box sx={RED_BLOCK}>{failure}</Box> : null;
}
