// The update button in the sidebar's foot: shown only while a verified installer is pending; a
// click installs it now and shows the steps of the work on its face, or the failure in red.
import { useEffect, useRef, useState, type CSSProperties } from 'react';
import { errorText, invoke, listen } from '../../lib/bridge';
import type { PlayerError } from '../../lib/errorText';

export interface PendingUpdate {
  version: string;
  notes: string;
  bytes: number;
}

/** The tooltip: the failure, else the version and, on a line of their own, the release notes. */
export function updateTitle(pending: PendingUpdate, error: string | null): string {
  if (error !== null) return error;
  return pending.notes ? `Version ${pending.version}\n${pending.notes}` : `Version ${pending.version}`;
}

/** The face: the latest step while installing, "Retry update" after a failure, else "Update". */
export function updateLabel(busy: boolean, phase: string | null, error: string | null): string {
  if (busy) return phase ?? 'Updating…';
  return error !== null ? 'Retry update' : 'Update';
}

// The program's own words for an update it cannot start: none left to take (one has started
// already, or none was kept), or the installer's file or process could not be made.
const NOTHING_PENDING = 'no update is ready';
export const UPDATE_GONE = 'This update is no longer waiting to be installed. Tavelrune offers it again once it is ready.';
export const UPDATE_NOT_STARTED = 'The update could not be started. Try again, or restart Tavelrune to have it installed.';

/** A failed install in the player's words, the program's text behind it. */
export function updateFailure(reason: unknown): PlayerError {
  const detail = errorText(reason);
  return { text: detail === NOTHING_PENDING ? UPDATE_GONE : UPDATE_NOT_STARTED, detail };
}

function asPending(answer: unknown): PendingUpdate | null {
  return answer && typeof answer === 'object' && typeof (answer as PendingUpdate).version === 'string' ? (answer as PendingUpdate) : null;
}

export function UpdateButton() {
  const [pending, setPending] = useState<PendingUpdate | null>(null);
  const [busy, setBusy] = useState(false);
  const [phase, setPhase] = useState<string | null>(null);
  const [failure, setFailure] = useState<PlayerError | null>(null);
  const error = failure?.text ?? null;
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    const ask = () =>
      invoke<unknown>('update_pending').then(
        (answer) => {
          if (mounted.current) setPending(asPending(answer));
        },
        () => undefined,
      );
    void ask();
    const stops = [
      listen('update://ready', () => void ask()),
      listen<unknown>('update://phase', (text) => {
        if (mounted.current) setPhase(String(text));
      }),
    ];
    return () => {
      mounted.current = false;
      for (const stop of stops)
        stop.then(
          (end) => end(),
          () => undefined,
        );
    };
  }, []);

  if (!pending) return null;

  const install = () => {
    setBusy(true);
    setPhase(null);
    setFailure(null);
    invoke('update_install_and_restart').then(
      () => undefined, // the program is ending; the button stays busy until it goes
      (reason: unknown) => {
        const failed = updateFailure(reason);
        console.error('[selvanite] update not installed', failed.detail);
        if (!mounted.current) return;
        setFailure(failed);
        setBusy(false);
      },
    );
  };

  const style: CSSProperties = {
    background: error !== null ? '#f53737' : 'var(--primary, #fb4e04)',
    color: '#131313',
    border: 'none',
    borderRadius: 5,
    padding: '3px 9px',
    fontSize: 10,
    fontWeight: 700,
    lineHeight: 1.4,
    whiteSpace: 'nowrap',
    cursor: busy ? 'default' : 'pointer',
    opacity: busy ? 0.7 : 1,
  };
  return (
    <button type="button" title={updateTitle(pending, error)} disabled={busy} onClick={install} style={style} data-selvanite-drag-region="false">
      {updateLabel(busy, phase, error)}
    </button>
  );
}
