import { lazy, Suspense } from 'react';
import { installApiTransport } from '../../lib/apiTransport';
import { startEdition } from '../../lib/edition';
import { accessToken } from '../../lib/supabase';
import { ErrorBoundary } from '../../ui/ErrorBoundary';
import { renderPage } from '../../ui/PageRoot';
import { ResizeEdges } from '../../ui/ResizeEdges';
import { WindowGateBar } from '../../ui/WindowGateBar';
import { SignInGate } from './SignInGate';

// The signed-in frame is its own chunk: the gate shows without it, and it loads while the gate
// looks for the session.
const frame = import('./MainApp');
frame.catch((error: unknown) => console.error('[selvanite] main page not loaded', error));
const MainApp = lazy(() => frame.then((m) => ({ default: m.MainApp })));

installApiTransport(accessToken);
void startEdition();
renderPage(
  <>
    <WindowGateBar />
    <SignInGate app="track">
      <ErrorBoundary>
        <Suspense fallback={null}>
          <MainApp />
        </Suspense>
      </ErrorBoundary>
    </SignInGate>
    <ResizeEdges />
  </>,
);
