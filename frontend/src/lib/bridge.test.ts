import { describe, expect, it, vi } from 'vitest';
import { BRIDGE_MISSING, errorText, invoke, invokeRaw, listen } from './bridge';
import { appVersion, currentDeepLinks, openDialog, openUrl, windowControls } from './shell';
import { installFakeBridge } from './testing/fakeBridge';

describe('invoke', () => {
  it('sends the name and the named arguments and resolves with the answer', async () => {
    const fake = installFakeBridge(window, { answers: { status: { ok: { busy: false } } } });
    await expect(invoke('status', { a: 1 })).resolves.toEqual({ busy: false });
    expect(fake.calls.map(({ name, args }) => ({ name, args }))).toEqual([{ name: 'status', args: { a: 1 } }]);
  });

  it('sends an empty argument object when none is given', async () => {
    const fake = installFakeBridge(window, { answers: { status: { ok: null } } });
    await invoke('status');
    expect(fake.calls[0].args).toEqual({});
  });

  it.each([
    ['a program error text', { error: 'invalid args `on` for command `set_hud`: expected bool' }, 'invalid args `on` for command `set_hud`: expected bool'],
    ['an unrouted command', undefined, 'Command nowhere not found'],
  ])('rejects with the native error unchanged: %s', async (_, answer, text) => {
    installFakeBridge(window, { answers: answer ? { nowhere: answer } : {} });
    await expect(invoke('nowhere')).rejects.toBe(text);
  });

  it('rejects, and does not throw, when the page has no bridge', async () => {
    const call = invoke('status');
    await expect(call).rejects.toThrow(BRIDGE_MISSING);
  });

  it('keeps answers apart when they come back out of order', async () => {
    const fake = installFakeBridge(window);
    fake.answer('slow', { ok: 'slow', delayMs: 20 });
    fake.answer('fast', { ok: 'fast' });
    const order: string[] = [];
    await Promise.all([invoke<string>('slow').then((a) => order.push(a)), invoke<string>('fast').then((a) => order.push(a))]);
    expect(order).toEqual(['fast', 'slow']);
  });
});

describe('invokeRaw', () => {
  it('hands the bytes and the headers to the bridge', async () => {
    const fake = installFakeBridge(window, { answers: { api_upload: { ok: { status: 200 } } } });
    const bytes = new TextEncoder().encode('héllo');
    await expect(invokeRaw('api_upload', bytes, { 'x-path': '/api/x' })).resolves.toEqual({ status: 200 });
    expect(fake.calls[0]).toMatchObject({ name: 'api_upload', headers: { 'x-path': '/api/x' }, bodyText: 'héllo', bodyLength: 6 });
  });
});

describe('listen', () => {
  it('delivers every payload until the listening ends, and ending twice is harmless', async () => {
    const fake = installFakeBridge(window);
    const seen: unknown[] = [];
    const end = await listen<string[]>('deep-link://new-url', (urls) => seen.push(urls));
    fake.emit('deep-link://new-url', ['tavelrune://a']);
    fake.emit('other', 'x');
    fake.emit('deep-link://new-url', ['tavelrune://b']);
    end();
    end();
    fake.emit('deep-link://new-url', ['tavelrune://c']);
    expect(seen).toEqual([['tavelrune://a'], ['tavelrune://b']]);
    expect(fake.listenerCount('deep-link://new-url')).toBe(0);
  });

  it('logs a listener that throws and still serves the other listeners', async () => {
    const fake = installFakeBridge(window);
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const seen: unknown[] = [];
    await listen('hud-toggle', () => {
      throw new Error('boom');
    });
    await listen('hud-toggle', (payload) => seen.push(payload));
    fake.emit('hud-toggle');
    expect(seen).toEqual([null]);
    expect(logged).toHaveBeenCalledWith('[bridge] listener of "hud-toggle" failed', expect.any(Error));
  });

  it('rejects when the page has no bridge', async () => {
    await expect(listen('x', () => undefined)).rejects.toThrow(BRIDGE_MISSING);
  });
});

describe('errorText', () => {
  it.each([
    ['a text', 'route refused', 'route refused'],
    ['an Error', new TypeError('failed to fetch'), 'failed to fetch'],
    ['an object with a message', { message: 'Invalid login credentials', status: 400 }, 'Invalid login credentials'],
    ['a number', 42, '42'],
    ['an object', { code: 7 }, '{"code":7}'],
    ['nothing', undefined, 'undefined'],
  ])('%s', (_, error, text) => {
    expect(errorText(error)).toBe(text);
  });
});

describe('shell commands', () => {
  it.each<[string, () => Promise<unknown>, string, unknown]>([
    ['version', () => appVersion(), 'plugin:app|version', {}],
    ['current deep link', () => currentDeepLinks(), 'plugin:deep-link|get_current', {}],
    ['open a URL', () => openUrl('https://example.org/account'), 'plugin:opener|open_url', { url: 'https://example.org/account' }],
    ['folder picker', () => openDialog({ directory: true }), 'plugin:dialog|open', { options: { directory: true } }],
    ['minimise', () => windowControls.minimize(), 'plugin:window|minimize', {}],
    ['toggle maximised', () => windowControls.toggleMaximize(), 'plugin:window|toggle_maximize', {}],
    ['close', () => windowControls.close(), 'plugin:window|close', {}],
    ['is maximised', () => windowControls.isMaximized(), 'plugin:window|is_maximized', {}],
    ['drag', () => windowControls.startDragging(), 'plugin:window|start_dragging', {}],
    ['resize from an edge', () => windowControls.startResizeDragging('SouthEast'), 'plugin:window|start_resize_dragging', { value: 'SouthEast' }],
  ])('%s', async (_, call, name, args) => {
    const fake = installFakeBridge(window);
    fake.handle(name, () => null);
    await call();
    expect(fake.calls.map((c) => [c.name, c.args])).toEqual([[name, args]]);
  });
});
