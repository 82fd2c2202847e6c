// The status footer: what sync and import are doing, the running session, and the tools.
import { Box } from '@mui/material';
import { liveSessionText, trackPercent, syncText, type StatusLine, type SyncStatus } from '../../lib/status';
import { errorTip } from '../../ui/ErrorDetail';
import { SyncIcon } from '../../ui/icons';
import { LateTooltip } from '../../ui/LateTooltip';
import { PlainButton, PlainIconButton } from '../../ui/PlainButton';
import { PlainSwitch } from '../../ui/PlainSwitch';
import styles from './frame.module.css';

// Made on first use: the page's first number formatter costs the start-up of the locale data,
// and the footer shows no count before the day's figures are in.
let groupedFormat: Intl.NumberFormat | null = null;
const grouped = (n: number) => (groupedFormat ??= new Intl.NumberFormat('en-US')).format(n);

export interface StatusFooterProps {
  status: SyncStatus | null;
  line: StatusLine;
  live: { hands: number; start: number } | null;
  today: { hands: number; goal: number } | null;
  nowSeconds: number;
  hud: boolean;
  onHud: () => void;
  onSync: () => void;
  onStar: () => void;
}

export function StatusFooter({ status, line, live, today, nowSeconds, hud, onHud, onSync, onStar }: StatusFooterProps) {
  const sync = syncText(status);
  const busy = status?.busy === true;
  const figure = live ? liveSessionText(live, nowSeconds) : null;
  return (
    <footer className={`sv-frame-surface ${styles.footer}`} data-testid="status-footer">
      <LateTooltip title={errorTip(line.text, line.detail)}>
        <p data-testid="status-line" className={`${styles.text} ${styles.statusLine}${line.error ? ` ${styles.statusLineError}` : ''}`}>
          {line.text}
        </p>
      </LateTooltip>
      {line.share !== null && (
        <Box data-testid="progress-track" sx={{ width: 110, height: 6, flex: 'none', borderRadius: 3, background: '#e9e9eb', overflow: 'hidden' }}>
          <Box
            data-testid="progress-fill"
            data-percent={trackPercent(line.share)}
            sx={{ height: '100%', width: `${trackPercent(line.share)}%`, background: '#FC4C02', transition: 'width 0.4s' }}
          />
        </Box>
      )}
      {figure && (
        <LateTooltip title="Session">
          <p data-testid="live-session" className={`${styles.text} ${styles.footerText}`}>
            <b>{figure.hands}</b> hands · {figure.duration} · <b>{figure.rate}</b>/h
          </p>
        </LateTooltip>
      )}
      {today && (
        <LateTooltip title="Today">
          <p data-testid="today" className={`${styles.text} ${styles.footerText}`}>
            Today <b>{grouped(today.hands)}</b> / <b>{grouped(today.goal)}</b>
          </p>
        </LateTooltip>
      )}
      <div className={styles.footerTools}>
        <label className={styles.hudLabel}>
          <PlainSwitch checked={hud} onChange={onHud} label="HUD" />
          HUD
        </label>
        <LateTooltip title={`${sync.text} · Sync now`}>
          <span>
            <PlainIconButton aria-label="Sync now" disabled={busy} onClick={onSync}>
              <SyncIcon fontSize="small" className={busy ? styles.turning : undefined} />
            </PlainIconButton>
          </span>
        </LateTooltip>
        <LateTooltip title="Marked hands (F9)">
          <PlainButton data-testid="marked-hands" onClick={onStar} className={styles.markedHands}>
            {`★ ${status?.marks_today ?? 0}`}
            {status && status.marks_pending !== 0 && <span className={styles.markedPending}>{`+${status.marks_pending}`}</span>}
          </PlainButton>
        </LateTooltip>
      </div>
    </footer>
  );
}
