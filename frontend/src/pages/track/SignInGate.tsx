// Fills the main window with the loading card, the login card, or the signed-in content.
import { Box, Paper, Typography } from '@mui/material';
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { invoke, listen } from '../../lib/bridge';
import { handleDeepLinks, passwordSignIn, startGoogleDesktopSignIn, startOAuthSignIn, nameAndMessage } from '../../lib/signIn';
import { currentDeepLinks } from '../../lib/shell';
import { getSupabase } from '../../lib/supabase';
import { BrandLockup, ProductMark } from '../../ui/Brand';
import { LoginCard, type Provider } from './LoginCard';

export type Phase = 'loading' | 'signin' | 'ok';

function LoadingCard() {
  return (
    <Paper data-testid="loading-card" sx={{ width: 420, maxWidth: '90%', boxSizing: 'border-box', p: '36px', textAlign: 'center' }}>
      <Box sx={{ display: 'flex', justifyContent: 'center', mb: 2 }}>
        <ProductMark size={56} />
      </Box>
      <Typography sx={{ fontSize: 22, fontWeight: 800 }}>Tavelrune</Typography>
      <Typography sx={{ fontSize: 12, color: '#7b7b85' }}>Checking your access…</Typography>
    </Paper>
  );
}

export function SignInGate({ app, children }: { app: 'track'; children: ReactNode }) {
  const [phase, setPhase] = useState<Phase>('loading');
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
      try {
        const end = await listen<string[]>('deep-link://new-url', (urls) => void handleDeepLinks(urls).then(showLinkError));
        if (live) ends.push(end);
        else end();
      } catch (failure) {
        console.error('[selvanite] deep links not followed', failure);
      }
      try {
        const links = await currentDeepLinks();
        if (Array.isArray(links)) showLinkError(await handleDeepLinks(links));
      } catch {
        // No current link to finish.
      }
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

  if (phase === 'ok') return <>{children}</>;
  return (
    <Box className="sv-frame-surface" sx={{ position: 'fixed', inset: 0, display: 'grid', placeItems: 'center', background: '#f3f3f5', p: 2 }}>
      {phase === 'loading' ? (
        <LoadingCard />
      ) : (
        <LoginCard onProvider={onProvider} onCredentials={onCredentials} error={error} busy={busy} brand={<BrandLockup />} />
      )}
    </Box>
  );
}
