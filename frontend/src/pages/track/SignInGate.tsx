// Fills the main window with the loading card, the login card, or the signed-in content.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { invoke, listen } from '../../lib/bridge';
import type { PlayerError } from '../../lib/errorText';
import { handleDeepLinks, nameAndMessage, passwordSignIn, SIGN_IN_NOT_SET_UP, startGoogleDesktopSignIn, startOAuthSignIn } from '../../lib/signIn';
import { boundedAttempt } from '../../lib/signInAttempt';
import { currentDeepLinks } from '../../lib/shell';
import { getSupabase } from '../../lib/supabase';
import { BrandLockup, ProductMark } from '../../ui/Brand';
import styles from './frame.module.css';
import { LoginCard, type Provider } from './LoginCard';

export type Phase = 'loading' | 'signin' | 'ok';

function LoadingCard() {
  return (
    <div data-testid="loading-card" className={styles.loadingCard}>
      <div className={styles.loadingMark}>
        <ProductMark size={56} />
      </div>
      <p className={styles.loadingName}>Tavelrune</p>
      <p className={styles.loadingText}>Checking your access…</p>
    </div>
  );
}

const NOTHING_TO_LOAD = Promise.resolve();

/** The technical text of a failure shown in plain words goes to the log. */
const logged = (failure: PlayerError): PlayerError => {
  if (failure.detail) console.warn('[selvanite] sign-in failed:', failure.detail);
  return failure;
};

/**
 * `loaded` settles once the signed-in content's code is there: a signed-in player sees the loading
 * card until then, and the content as soon as it shows, with no empty screen in between.
 */
export function SignInGate({ app, loaded = NOTHING_TO_LOAD, children }: { app: 'track'; loaded?: Promise<unknown>; children: ReactNode }) {
  const [phase, setPhase] = useState<Phase>('loading');
  const [contentLoaded, setContentLoaded] = useState(false);
  const [error, setError] = useState<PlayerError | null>(null);
  const [busy, setBusy] = useState(false);
  const localSite = useRef(false);
  // The attempt under way, for its Cancel.
  const attempt = useRef<AbortController | null>(null);

  useEffect(() => {
    let live = true;
    const ends: Array<() => void> = [];
    const showLinkError = (failure: PlayerError | undefined) => {
      if (live && failure !== undefined) setError(logged(failure));
    };
    void invoke<string>('site').then(
      (answer) => (localSite.current = typeof answer === 'string' && answer.startsWith('http://localhost')),
      () => (localSite.current = false),
    );
    void (async () => {
      let client;
      try {
        client = getSupabase();
      } catch (failure) {
        if (!live) return;
        setError(logged({ text: SIGN_IN_NOT_SET_UP, detail: nameAndMessage(failure) }));
        setPhase('signin');
        return;
      }
      // Both bridge calls go out together, the listener's first: a link that arrives between them
      // is in the current links or reaches the listener.
      const [listening, current] = await Promise.allSettled([
        listen<string[]>('deep-link://new-url', (urls) => void handleDeepLinks(urls).then(showLinkError)),
        currentDeepLinks(),
      ]);
      if (listening.status === 'rejected') console.error('[selvanite] deep links not followed', listening.reason);
      else if (live) ends.push(listening.value);
      else listening.value();
      // A failed query means no current link to finish.
      if (current.status === 'fulfilled' && Array.isArray(current.value)) showLinkError(await handleDeepLinks(current.value));
      if (!live) return;
      const { data } = client.auth.onAuthStateChange((_event, session) => {
        if (live) setPhase(session ? 'ok' : 'signin');
      });
      ends.push(() => data.subscription.unsubscribe());
      try {
        const { data: current } = await client.auth.getSession();
        if (live) setPhase(current.session ? 'ok' : 'signin');
      } catch (failure) {
        console.error('[selvanite] session not read', failure);
        if (live) setPhase('signin');
      }
    })();
    return () => {
      live = false;
      for (const end of ends) end();
    };
  }, [app]);

  useEffect(() => {
    let live = true;
    const done = () => live && setContentLoaded(true);
    void loaded.then(done, done);
    return () => {
      live = false;
    };
  }, [loaded]);

  const signIn = useCallback(async (run: () => Promise<PlayerError | null>) => {
    const cancel = new AbortController();
    attempt.current = cancel;
    setBusy(true);
    setError(null);
    try {
      const failure = await boundedAttempt(run, cancel.signal);
      if (failure) setError(logged(failure));
    } finally {
      if (attempt.current === cancel) attempt.current = null;
      setBusy(false);
    }
  }, []);

  const onProvider = useCallback(
    (provider: Provider) => signIn(() => (provider === 'google' && !localSite.current ? startGoogleDesktopSignIn() : startOAuthSignIn(provider))),
    [signIn],
  );
  const onCredentials = useCallback((email: string, password: string) => signIn(() => passwordSignIn(email, password)), [signIn]);
  const onCancel = useCallback(() => attempt.current?.abort(), []);

  if (phase === 'ok' && contentLoaded) return <>{children}</>;
  return (
    <div className={`sv-frame-surface ${styles.gate}`}>
      {phase !== 'signin' ? (
        <LoadingCard />
      ) : (
        <LoginCard onProvider={onProvider} onCredentials={onCredentials} onCancel={onCancel} error={error} busy={busy} brand={<BrandLockup />} />
      )}
    </div>
  );
}
