import type { ComponentType } from 'react';
import { installApiTransport } from '../../lib/apiTransport';
import { startEdition } from '../../lib/edition';
import { accessToken } from '../../lib/supabase';
import { ErrorBoundary } from '../../ui/ErrorBoundary';
import { renderPage } from '../../ui/PageRoot';
import { ResizeEdges } from '../../ui/ResizeEdges';
import { WindowGateBar } from '../../ui/WindowGateBar';
import { SignInGate } from './SignInGate';

// The signed-in frame is its own chunk: the gate shows without it, and it loads while the gate
// looks for the session. The gate keeps its loading card until the chunk is there, so the frame is
// drawn at once: behind a Suspense fallback, React would hold it back for up to 300 ms more.
let frame: { Frame: ComponentType } | { failure: unknown } | null = null;
const frameLoaded = import('./MainApp').then(
  (m) => void (frame = { Frame: m.MainApp }),
  (failure: unknown) => {
    frame = { failure };
    console.error('[selvanite] main page not loaded', failure);
  },
);

function SignedInFrame() {
  if (frame === null) return null;
  // A chunk that failed to load shows as the frame's error.
  if ('failure' in frame) throw frame.failure;
  return <frame.Frame />;
}

installApiTransport(accessToken);
void startEdition();
renderPage(
  <>
    <WindowGateBar />
    <SignInGate app="track" loaded={frameLoaded}>
      <ErrorBoundary>
        <SignedInFrame />
      </ErrorBoundary>
    </SignInGate>
    <ResizeEdges />
  </>,
);
