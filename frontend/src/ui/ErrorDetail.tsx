// The technical text behind a failure's plain sentence, where a player may want it: beneath the
// sentence in a tooltip, or behind a "Details" control.
import type { ReactNode } from 'react';
import styles from './ErrorDetail.module.css';

/** A tooltip's content: the sentence, and the technical text under it when there is one. */
export function errorTip(text: string, detail: string | null | undefined): ReactNode {
  if (!detail) return text;
  return (
    <>
      {text}
      <span className={styles.detail}>{detail}</span>
    </>
  );
}

/** A closed "Details" control holding the technical text; nothing when there is none. */
export function ErrorDetails({ detail }: { detail: string | null | undefined }) {
  if (!detail) return null;
  return (
    <details className={styles.disclosure}>
      <summary className={styles.summary}>Details</summary>
      <code className={styles.detail}>{detail}</code>
    </details>
  );
}
