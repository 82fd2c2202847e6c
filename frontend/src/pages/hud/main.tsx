// The overlay page. It draws without the shared theme's baseline, which would paint the body: the
// window stays clear wherever no panel is drawn, so the table shows through.
import '@fontsource/inter/latin-500.css';
import '@fontsource/inter/latin-600.css';
import '@fontsource/inter/latin-700.css';
import '@fontsource/bebas-neue/latin-400.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { windowLabel } from '../../lib/bridge';
import { startEdition } from '../../lib/edition';
import '../../ui/styles.css';
import { OverlayPage } from './OverlayPage';

void startEdition();
const root = document.getElementById('root');
if (!root) throw new Error('the page has no #root element');
createRoot(root).render(
  <StrictMode>
    <OverlayPage label={windowLabel()} />
  </StrictMode>,
);
