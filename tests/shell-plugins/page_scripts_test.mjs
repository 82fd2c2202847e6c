// The plugins' page scripts against a minimal page: the opener's click rule as a table of clicks,
// and alert/confirm as message boxes.
//   node page_scripts_test.mjs SHELL_SRC_PLUGINS_FOLDER
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import vm from 'node:vm';

const folder = process.argv[2];

// A page world with the bridge global; invoke records calls and answers with `reply`.
function page(script, reply = () => Promise.resolve(null)) {
  const calls = [];
  const listeners = {};
  const window = {
    addEventListener: (type, fn) => { (listeners[type] ||= []).push(fn); },
    // Copied out of the page's realm so that deepEqual compares plain values.
    __SELVANITE__: { invoke: (name, args) => { calls.push(JSON.parse(JSON.stringify({ name, args }))); return reply(name, args); } },
  };
  const context = vm.createContext({ window, document: { baseURI: 'selvanite://localhost/track.html' }, URL, String, Promise });
  vm.runInContext(script, context);
  return { window, calls, listeners };
}

const link = (href, target = '') => ({ nodeName: 'A', href, target });
const span = { nodeName: 'SPAN' };

function click({ button = 0, prevented = false, meta = false, alt = false, ctrl = false, shift = false, path }) {
  return {
    button, defaultPrevented: prevented, metaKey: meta, altKey: alt, ctrlKey: ctrl, shiftKey: shift,
    composedPath: () => path,
    preventDefault() { this.defaultPrevented = true; this.prevented = true; },
  };
}

const opener = readFileSync(join(folder, 'opener_click.js'), 'utf8');
const cases = [
  { name: 'target _blank https link', event: { path: [span, link('https://example.com/a', '_blank')] }, opened: 'https://example.com/a' },
  { name: 'Ctrl-click on a plain link', event: { ctrl: true, path: [link('http://example.com')] }, opened: 'http://example.com/' },
  { name: 'Shift-click on a mailto link', event: { shift: true, path: [link('mailto:a@b.c')] }, opened: 'mailto:a@b.c' },
  { name: 'tel link in a new tab', event: { path: [link('tel:+1555', '_blank')] }, opened: 'tel:+1555' },
  { name: 'nearest link wins', event: { path: [link('https://inner.example/', '_blank'), link('https://outer.example/', '_blank')] }, opened: 'https://inner.example/' },
  { name: 'plain click stays in the page', event: { path: [link('https://example.com/')] }, opened: null },
  { name: 'handled by the page', event: { prevented: true, path: [link('https://example.com/', '_blank')] }, opened: null },
  { name: 'middle button', event: { button: 1, path: [link('https://example.com/', '_blank')] }, opened: null },
  { name: 'Meta held', event: { meta: true, path: [link('https://example.com/', '_blank')] }, opened: null },
  { name: 'Alt held', event: { alt: true, ctrl: true, path: [link('https://example.com/')] }, opened: null },
  { name: 'file link', event: { path: [link('file:///etc/passwd', '_blank')] }, opened: null },
  { name: 'own page link', event: { ctrl: true, path: [link('selvanite://localhost/x')] }, opened: null },
  { name: 'relative link resolves against the page', event: { ctrl: true, path: [link('/hud.html')] }, opened: null },
  { name: 'link without address', event: { path: [link('', '_blank')] }, opened: null },
  { name: 'no link at all', event: { path: [span] }, opened: null },
  { name: 'SVG link', event: { path: [{ nodeName: 'a', href: { baseVal: 'https://svg.example/' }, target: '_blank' }] }, opened: 'https://svg.example/' },
];
for (const c of cases) {
  const { calls, listeners } = page(opener);
  const event = click(c.event);
  listeners.click.forEach((fn) => fn(event));
  if (c.opened) {
    assert.deepEqual(calls, [{ name: 'plugin:opener|open_url', args: { url: c.opened } }], c.name);
    assert.equal(event.prevented, true, c.name);
  } else {
    assert.deepEqual(calls, [], c.name);
    assert.equal(event.prevented, undefined, c.name);
  }
}

// In a window that may not open URLs the call is refused: the click still does nothing.
{
  const { calls, listeners } = page(opener, () => Promise.reject('Command plugin:opener|open_url not allowed by ACL'));
  const event = click({ path: [link('https://example.com/', '_blank')] });
  listeners.click.forEach((fn) => fn(event));
  assert.equal(calls.length, 1);
  assert.equal(event.prevented, true);
  await new Promise((resolve) => setImmediate(resolve));  // the rejection is handled
}

// alert and confirm.
const dialogs = readFileSync(join(folder, 'dialog_overrides.js'), 'utf8');
{
  const answers = ['ok', 'ok', 'cancel'];  // alert's, then the two confirms'
  const { window, calls } = page(dialogs, () => Promise.resolve(answers.shift()));
  assert.equal(window.alert('Saved'), undefined);
  assert.equal(await window.confirm('Delete?'), true);
  assert.equal(await window.confirm(42), false);
  assert.deepEqual(calls, [
    { name: 'plugin:dialog|message', args: { message: 'Saved', kind: 'info', buttons: 'ok' } },
    { name: 'plugin:dialog|message', args: { message: 'Delete?', kind: 'info', buttons: 'ok-cancel' } },
    { name: 'plugin:dialog|message', args: { message: '42', kind: 'info', buttons: 'ok-cancel' } },
  ]);
}
{
  const { window } = page(dialogs, () => Promise.reject('Command plugin:dialog|message not allowed by ACL'));
  window.alert('x');
  assert.equal(await window.confirm('y'), false);
  await new Promise((resolve) => setImmediate(resolve));
}
// Without the bridge the scripts leave the page alone.
for (const script of [opener, dialogs]) {
  const window = { addEventListener: () => assert.fail('listened without a bridge') };
  vm.runInContext(script, vm.createContext({ window, URL, String, Promise }));
  assert.equal(window.alert, undefined);
}
console.log(`page scripts: ${cases.length} click cases and the dialog overrides passed`);
