// Link clicks that belong to the system's browser or mail program: a primary-button click that the
// page has not handled, without Meta or Alt, on the nearest link of the click's path, when the
// link opens a new tab (target "_blank") or is clicked with Ctrl or Shift held, and its scheme is
// http, https, mailto or tel. Such a link opens outside and never in the page; in a window that
// may not open URLs the call is refused and the click does nothing.
(() => {
  const bridge = window.__SELVANITE__;
  if (!bridge || typeof bridge.invoke !== 'function') return;
  const protocols = ['http:', 'https:', 'mailto:', 'tel:'];
  const hrefOf = (node) => {
    if (!node || typeof node.nodeName !== 'string' || node.nodeName.toUpperCase() !== 'A') return '';
    const href = node.href;
    if (typeof href === 'string') return href;
    return href && typeof href.baseVal === 'string' ? href.baseVal : '';  // SVG links
  };
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    const link = path.find((node) => hrefOf(node) !== '');
    if (!link) return;
    let url;
    try {
      url = new URL(hrefOf(link), document.baseURI);
    } catch (error) {
      return;
    }
    if (!(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    if (!protocols.includes(url.protocol)) return;
    event.preventDefault();
    bridge.invoke('plugin:opener|open_url', { url: url.href }).catch(() => {});
  });
})();
