// The update button in the sidebar's foot: shown only while a verified installer is pending.
import { Button, Tooltip } from '@mui/material';
import { useEffect, useState } from 'react';
import { errorText, invoke, listen } from '../../lib/bridge';

interface Pending {
  version: string;
  notes: string;
}

export function UpdateButton() {
  const [pending, setPending] = useState<Pending | null>(null);
  const [phase, setPhase] = useState<string | null>(null);
  const [installing, setInstalling] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    const ask = () =>
      invoke<Pending | null>('update_pending').then(
        (answer) => live && setPending(answer && typeof answer === 'object' && typeof answer.version === 'string' ? answer : null),
        () => undefined,
      );
    void ask();
    const ends = [listen('update://ready', () => void ask()), listen<string>('update://phase', (text) => live && setPhase(String(text)))];
    return () => {
      live = false;
      for (const end of ends) end.then((stop) => stop(), () => undefined);
    };
  }, []);

  if (!pending) return null;
  const install = () => {
    setInstalling(true);
    setFailure(null);
    invoke('update_install_and_restart').catch((error) => {
      setInstalling(false);
      setFailure(errorText(error));
    });
  };
  const label = failure ? 'Retry update' : installing ? (phase ?? 'Updating…') : 'Update';
  return (
    <Tooltip title={failure ?? `Version ${pending.version}\n${pending.notes}`}>
      <span>
        <Button
          size="small"
          variant="contained"
          color={failure ? 'error' : 'primary'}
          disabled={installing}
          onClick={install}
          data-selvanite-drag-region="false"
        >
          {label}
        </Button>
      </span>
    </Tooltip>
  );
}
