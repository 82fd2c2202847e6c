// The public edition: its class keys the style sheet, and the Roboto faces load as their own
// sheets (font-display swap, WOFF2 first with WOFF as fallback).
export function startEdition(): Promise<unknown> {
  document.documentElement.classList.add('edition-public');
  return Promise.all([
    import('@fontsource/roboto/latin-400.css'),
    import('@fontsource/roboto/latin-500.css'),
    import('@fontsource/roboto/latin-700.css'),
  ]).catch((error) => console.error('[selvanite] fonts not loaded', error));
}
