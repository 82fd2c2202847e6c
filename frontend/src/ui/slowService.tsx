// A wait on the web service that lasts too long to pass in silence: once it has gone on for
// `SLOW_AFTER_MS`, a sentence says that the service is slow and what the player can do meanwhile,
// and it goes by itself as soon as the answer comes.
import { useEffect, useState } from 'react';
import styles from './SlowNotice.module.css';

export const SLOW_AFTER_MS = 10_000;
const SLOW_SERVICE = 'The Tavelrune service is slow to answer.';

/** The sentence of a slow service, followed by what the player can do. */
export const slowText = (meanwhile: string) => `${SLOW_SERVICE} ${meanwhile}`;

/**
 * Whether the wait named by `wait` (null while nothing is awaited) has lasted `afterMs`. A wait
 * under another name starts the count again.
 */
export function useSlow(wait: string | number | null, afterMs = SLOW_AFTER_MS): boolean {
  const [slowWait, setSlowWait] = useState<string | number | null>(null);
  useEffect(() => {
    if (wait === null) return undefined;
    const timer = setTimeout(() => setSlowWait(wait), afterMs);
    return () => clearTimeout(timer);
  }, [wait, afterMs]);
  return wait !== null && slowWait === wait;
}

/** The sentence, announced to assistive technology as it appears. */
export function SlowNotice({ text }: { text: string }) {
  return (
    <p role="status" data-testid="slow-notice" className={styles.notice}>
      {text}
    </p>
  );
}
