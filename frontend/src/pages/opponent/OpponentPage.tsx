// The opponent window's page: the statistic clicked on an overlay, where it stands among the
// player's opponents, and its detail (results against the opponent, preflop matrix or postflop
// table). The window is reused all run: each new target arrives by the event "opponent".
import { Box } from '@mui/material';
import { Component, useEffect, useState, type ReactNode } from 'react';
import { OpponentPopup } from '../../ui/opponentStats/OpponentPopup';
import { errorText, invoke, listen, type Unlisten } from '../../lib/bridge';
import { isRecord, type PopupTarget } from '../../lib/hud/model';

const RED_BLOCK = { p: 2, fontSize: 14, color: '#ff2226' } as const;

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
