// The page's alert and confirm become native message boxes. A native box cannot block the page's
// script, so alert returns at once and confirm returns a Promise of the answer (false when the
// window may not show dialogs).
(() => {
  const bridge = window.__SELVANITE__;
  if (!bridge || typeof bridge.invoke !== 'function') return;
  const text = (value) => (value === undefined ? '' : String(value));
  const ask = (message, buttons) =>
    bridge.invoke('plugin:dialog|message', { message: text(message), kind: 'info', buttons });
  window.alert = (message) => {
    ask(message, 'ok').catch(() => {});
  };
  window.confirm = (message) => ask(message, 'ok-cancel').then((answer) => answer === 'ok', () => false);
})();
