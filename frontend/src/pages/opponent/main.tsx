// The opponent window's page. The transport goes in first: the views fetch the web service's
// routes through the native proxy.
import { ThemeProvider } from '@mui/material';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { installApiTransport } from '../../lib/apiTransport';
import { startEdition } from '../../lib/edition';
import { accessToken } from '../../lib/supabase';
import { theme } from '../../ui/theme';
import '../../ui/baseline.css';
import '../../ui/styles.css';
import { OpponentPage, PageErrorBoundary } from './OpponentPage';

installApiTransport(accessToken);
void startEdition();

const root = document.getElementById('root');
if (!root) throw new Error('the page has no #root element');
createRoot(root).render(
  <StrictMode>
    <ThemeProvider theme={theme}>
      <PageErrorBoundary>
        <OpponentPage />
      </PageErrorBoundary>
    </ThemeProvider>
  </StrictMode>,
);
