// Every page renders under the shared theme, inside an error boundary, on the plain baseline.
import { ThemeProvider } from '@mui/material';
import { StrictMode, type ReactNode } from 'react';
import { createRoot } from 'react-dom/client';
import { ErrorBoundary } from './ErrorBoundary';
import { theme } from './theme';
import './baseline.css';
import './styles.css';

export function renderPage(content: ReactNode): void {
  const root = document.getElementById('root');
  if (!root) throw new Error('the page has no #root element');
  createRoot(root).render(
    <StrictMode>
      <ThemeProvider theme={theme}>
        <ErrorBoundary>{content}</ErrorBoundary>
      </ThemeProvider>
    </StrictMode>,
  );
}
