// The public edition: its class keys the style sheet, and the Roboto faces load as their own
// sheets (font-display swap, WOFF2 first with WOFF as fallback).
import roboto400 from '@fontsource/roboto/files/roboto-latin-400-normal.woff2?url';
import roboto700 from '@fontsource/roboto/files/roboto-latin-700-normal.woff2?url';

export function startEdition(): Promise<unknown> {
  document.documentElement.classList.add('edition-public');
  return Promise.all([
    import('@fontsource/roboto/latin-400.css'),
    import('@fontsource/roboto/latin-500.css'),
    import('@fontsource/roboto/latin-700.css'),
  ]).catch((error) => console.error('[selvanite] fonts not loaded', error));
}

/**
 * The faces above as files, for what draws text off the page's thread (a worker's canvas shares
 * none of the page's faces). Absolute, since a worker resolves against its own address.
 */
export const editionFaces = () =>
  [
    { family: 'Roboto', weight: '400', url: roboto400 },
    { family: 'Roboto', weight: '700', url: roboto700 },
  ].map((face) => ({ ...face, url: new URL(face.url, document.baseURI).href }));
