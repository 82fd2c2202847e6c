import { installApiTransport } from '../../lib/apiTransport';
import { startEdition } from '../../lib/edition';
import { accessToken } from '../../lib/supabase';
import { ErrorBoundary } from '../../ui/ErrorBoundary';
import { renderPage } from '../../ui/PageRoot';
import { ResizeEdges } from '../../ui/ResizeEdges';
import { WindowGateBar } from '../../ui/WindowGateBar';
import { MainApp } from './MainApp';
import { SignInGate } from './SignInGate';

installApiTransport(accessToken);
void startEdition();
renderPage(
  <>
    <WindowGateBar />
    <SignInGate app="track">
      <ErrorBoundary>
        <MainApp />
      </ErrorBoundary>
    </SignInGate>
    <ResizeEdges />
  </>,
);
