// Fills the main window with the loading card, the login card, or the signed-in content.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { invoke, listen } from '../../lib/bridge';
import { handleDeepLinks, passwordSignIn, startGoogleDesktopSignIn, startOAuthSignIn, nameAndMessage } from '../../lib/signIn';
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

/**
 * `loaded` settles once the signed-in content's code is there: a signed-in player sees the loading
 * card until then, and the content as soon as it shows, with no empty screen in between.
 */
export function SignInGate({ app, loaded = NOTHING_TO_LOAD, children }: { app: 'track'; loaded?: Promise<unknown>; children: ReactNode }) {
  const [phase, setPhase] = useState<Phase>('loading');
  const [contentLoaded, setContentLoaded] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const localSite = useRef(false);

  useEffect(() => {
    let live = true;
    const ends: Array<() => void> = [];
    const showLinkError = (text: string | undefined) => {
      if (live && text !== undefined) setError(text);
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
        setError(nameAndMessage(failure));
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

  const onProvider = useCallback(async (provider: Provider) => {
    setBusy(true);
    setError(null);
    try {
      const failure = provider === 'google' && !localSite.current ? await startGoogleDesktopSignIn() : await startOAuthSignIn(provider);
      if (failure) setError(failure);
    } finally {
      setBusy(false);
    }
  }, []);

  const onCredentials = useCallback(async (email: string, password: string) => {
    setBusy(true);
    setError(null);
    try {
      const failure = await passwordSignIn(email, password);
      if (failure) setError(failure);
    } finally {
      setBusy(false);
    }
  }, []);

  if (phase === 'ok' && contentLoaded) return <>{children}</>;
  return (
    <div className={`sv-frame-surface ${styles.gate}`}>
      {phase !== 'signin' ? (
        <LoadingCard />
      ) : (
        <LoginCard onProvider={onProvider} onCredentials={onCredentials} error={error} busy={busy} brand={<BrandLockup />} />
      )}
    </div>
  );
}
