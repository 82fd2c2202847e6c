import { beforeEach, describe, expect, it, vi } from 'vitest';
import { makeApiFetch, makeApiXhr, textPieces, type ApiReply, type TokenSource } from './apiTransport';
import { TEXT_PIECES } from './bridge';
import { installFakeBridge, type FakeBridge } from './testing/fakeBridge';

const reply = (status: number, body = '', content_type = 'application/json'): { ok: ApiReply } => ({
  ok: { status, content_type, body },
});

let fake: FakeBridge;
let pageFetch: ReturnType<typeof vi.fn>;
let token: string | null;
const tokenSource: TokenSource = async () => token;

beforeEach(() => {
  fake = installFakeBridge(window);
  pageFetch = vi.fn(async () => new Response('page'));
  token = null;
});

const apiFetch = () => makeApiFetch(tokenSource, pageFetch as unknown as typeof fetch);

describe('fetch through the proxy', () => {
  it.each<[string, RequestInfo | URL]>([
    ['another path', '/assets/track.js'],
    ['an absolute address', 'https://example.org/api/feedback'],
    ['a URL object', new URL('http://localhost/api/feedback')],
    ['a Request', new Request('http://localhost/api/feedback')],
  ])('leaves %s to the page', async (_, input) => {
    const init = { method: 'POST', body: 'x' };
    await apiFetch()(input, init);
    expect(pageFetch).toHaveBeenCalledWith(input, init);
    expect(fake.calls).toEqual([]);
  });

  it.each<[string, BodyInit, string]>([
    ['an object', { a: 1 } as unknown as BodyInit, 'post'],
    ['form data', new FormData(), 'PUT'],
    ['a Blob', new Blob(['x']), 'post'],
    ['bytes', new Uint8Array([1]), 'delete'],
  ])('refuses %s as a body at once, sending nothing', async (_, body, method) => {
    await expect(apiFetch()('/api/feedback', { method, body })).rejects.toThrow(
      new TypeError(`[selvanite] ${method.toUpperCase()} /api/feedback: only a text body crosses to the site`),
    );
    expect(fake.calls).toEqual([]);
  });

  it.each<[string, RequestInit | undefined, string | null, unknown]>([
    ['GET by default, query kept, no body, signed out', undefined, null, { method: 'GET', path: '/api/x?y=1', body: null, token: null }],
    [
      'a lower-case method, a text body, signed in',
      { method: 'post', body: '{"a":1}' },
      'tok',
      { method: 'POST', path: '/api/x?y=1', body: '{"a":1}', token: 'tok' },
    ],
    ['a null body', { method: 'DELETE', body: null }, null, { method: 'DELETE', path: '/api/x?y=1', body: null, token: null }],
  ])('sends api_fetch: %s', async (_, init, session, args) => {
    token = session;
    fake.answer('api_fetch', reply(200, '[]'));
    await apiFetch()('/api/x?y=1', init);
    expect(fake.callsOf('api_fetch').map((c) => c.args)).toEqual([args]);
  });

  it.each<[number, string, string | null, boolean]>([
    [200, '{"rows":[]}', '{"rows":[]}', true],
    [200, '', '', true],
    [204, 'ignored', null, true],
    [205, 'ignored', null, true],
    [304, 'ignored', null, false],
    [299, 'x', 'x', true],
    [300, 'x', 'x', false],
    [404, '{"error":"nope"}', '{"error":"nope"}', false],
    [500, 'down', 'down', false],
  ])('answers status %i as a response, not a failure', async (status, body, text, ok) => {
    fake.answer('api_fetch', reply(status, body, 'text/plain'));
    const response = await apiFetch()('/api/hand-stats/results');
    expect(response.status).toBe(status);
    expect(response.ok).toBe(ok);
    expect(response.headers.get('content-type')).toBe('text/plain');
    if (text === null) expect(response.body).toBeNull();
    else expect(await response.text()).toBe(text);
  });

  it('reads the body once, by any reader, as the text that came (non-ASCII included)', async () => {
    const text = '{"name":"Zoë 🂡","rows":[1,2]}';
    const bytes = Array.from(new TextEncoder().encode(text));
    const read = async (how: (r: Response) => Promise<unknown>) => {
      fake.answer('api_fetch', reply(200, text));
      const response = await apiFetch()('/api/hand-stats/results');
      const value = await how(response);
      expect(response.bodyUsed).toBe(true);
      await expect(response.text()).rejects.toThrow(TypeError);
      await expect(response.arrayBuffer()).rejects.toThrow(TypeError);
      return value;
    };
    expect(await read((r) => r.text())).toBe(text);
    expect(await read((r) => r.json())).toEqual({ name: 'Zoë 🂡', rows: [1, 2] });
    expect(Array.from(new Uint8Array((await read((r) => r.arrayBuffer())) as ArrayBuffer))).toEqual(bytes);
    fake.answer('api_fetch', reply(200, text));
    const twin = (await apiFetch()('/api/x')).clone();
    expect(await twin.text()).toBe(text);
    fake.answer('api_fetch', reply(200, '{"a":'));
    await expect((await apiFetch()('/api/x')).json()).rejects.toThrow(SyntaxError);
  });

  it('hands a reader the pieces a large body came in, once, and the whole text as one piece otherwise', async () => {
    const pieces = ['[{"a":1},', '{"b":"Zoë"}', ']'];
    const answer = (sliced: unknown) => {
      const value: ApiReply = { status: 200, content_type: 'application/json', body: pieces.join('') };
      if (sliced !== undefined) Object.defineProperty(value, TEXT_PIECES, { value: sliced });
      fake.handle('api_fetch', () => value);
    };
    answer(pieces);
    const response = await apiFetch()('/api/hand-stats/chart');
    expect(await textPieces(response)).toEqual(pieces);
    expect(response.bodyUsed).toBe(true);
    await expect(response.text()).rejects.toThrow(TypeError);
    // Pieces that are not the body's (not texts, or not adding up to it) are not taken for it.
    for (const sliced of [undefined, ['[{"a":1},'], [1, 2], 'text']) {
      answer(sliced);
      expect(await textPieces(await apiFetch()('/api/hand-stats/chart'))).toEqual([pieces.join('')]);
    }
    // Any other response, or one read already, as its text.
    expect(await textPieces(new Response('plain'))).toEqual(['plain']);
    answer(pieces);
    const read = await apiFetch()('/api/hand-stats/chart');
    await read.text();
    await expect(textPieces(read)).rejects.toThrow(TypeError);
  });

  it.each<[string, () => void, string]>([
    [
      'a refused route',
      () => fake.answer('api_fetch', { error: '/api/x: not a route Selvanite reads' }),
      '[selvanite] GET /api/x: /api/x: not a route Selvanite reads',
    ],
    ['a failed request', () => fake.answer('api_fetch', { error: 'GET /api/x: Could not connect' }), '[selvanite] GET /api/x: GET /api/x: Could not connect'],
    [
      'a failed session read',
      () => {
        fake.answer('api_fetch', reply(200));
        tokenFails = true;
      },
      '[selvanite] GET /api/x: session storage unreadable',
    ],
    ['a reply of the wrong shape', () => fake.answer('api_fetch', { ok: 'not a reply' }), '[selvanite] GET /api/x: the proxy answered no reply'],
  ])('rejects with a TypeError on %s', async (_, arrange, message) => {
    tokenFails = false;
    arrange();
    const source: TokenSource = async () => {
      if (tokenFails) throw new Error('session storage unreadable');
      return null;
    };
    const call = makeApiFetch(source, pageFetch as unknown as typeof fetch)('/api/x');
    await expect(call).rejects.toBeInstanceOf(TypeError);
    await expect(call).rejects.toThrow(message);
  });

  it('rejects a signal aborted before the call with AbortError and sends nothing', async () => {
    const controller = new AbortController();
    controller.abort();
    const call = apiFetch()('/api/x', { signal: controller.signal });
    await expect(call).rejects.toMatchObject({ name: 'AbortError', message: 'The operation was aborted.' });
    expect(fake.calls).toEqual([]);
  });

  it('rejects at once on an abort during the call and drops the late answer', async () => {
    let answerLate: (reply: ApiReply) => void = () => undefined;
    fake.handle('api_fetch', () => new Promise<ApiReply>((resolve) => (answerLate = resolve)));
    const controller = new AbortController();
    const call = apiFetch()('/api/x', { signal: controller.signal });
    await vi.waitFor(() => expect(fake.calls).toHaveLength(1));
    controller.abort();
    await expect(call).rejects.toMatchObject({ name: 'AbortError', message: 'The operation was aborted.' });
    answerLate(reply(200, 'late').ok);
    await new Promise((resolve) => setTimeout(resolve, 0));
    await expect(call).rejects.toMatchObject({ name: 'AbortError' });
  });
});
let tokenFails = false;

class StubXhr extends EventTarget {
  upload = new EventTarget();
  opened: unknown[] | null = null;
  sent: unknown[] | null = null;
  onload: ((event: Event) => void) | null = null;
  get status() {
    return 0;
  }
  get responseText() {
    return '';
  }
  open(...args: unknown[]) {
    this.opened = args;
  }
  send(...args: unknown[]) {
    this.sent = args;
  }
}

function makeXhr() {
  const Xhr = makeApiXhr(tokenSource, StubXhr as unknown as typeof XMLHttpRequest, Request);
  const xhr = new Xhr() as unknown as StubXhr & XMLHttpRequest & { site: unknown };
  const events: string[] = [];
  const progress: Array<[number, number, boolean]> = [];
  xhr.addEventListener('load', () => events.push('load'));
  xhr.addEventListener('error', () => events.push('error'));
  xhr.upload.addEventListener('progress', (e) => {
    const p = e as ProgressEvent;
    progress.push([p.loaded, p.total, p.lengthComputable]);
  });
  const done = () => vi.waitFor(() => expect(events.length).toBeGreaterThan(0));
  return { xhr, events, progress, done };
}

describe('XMLHttpRequest through the proxy', () => {
  it.each<[string, XMLHttpRequestBodyInit | null, string | null, Record<string, string>, string]>([
    [
      'text, signed in',
      'hands',
      'tok',
      { 'x-method': 'POST', 'x-path': '/api/user-hand-import', 'content-type': 'text/plain;charset=UTF-8', 'x-token': 'tok' },
      'hands',
    ],
    [
      'bytes, signed out',
      new Uint8Array([104, 105]),
      null,
      { 'x-method': 'POST', 'x-path': '/api/user-hand-import', 'content-type': 'application/octet-stream' },
      'hi',
    ],
    [
      'a typed Blob',
      new Blob(['<x/>'], { type: 'application/xml' }),
      '',
      { 'x-method': 'POST', 'x-path': '/api/user-hand-import', 'content-type': 'application/xml' },
      '<x/>',
    ],
    ['no body', null, null, { 'x-method': 'POST', 'x-path': '/api/user-hand-import', 'content-type': 'application/octet-stream' }, ''],
    [
      'URL parameters',
      new URLSearchParams({ a: '1 2' }),
      null,
      { 'x-method': 'POST', 'x-path': '/api/user-hand-import', 'content-type': 'application/x-www-form-urlencoded;charset=UTF-8' },
      'a=1+2',
    ],
  ])('sends api_upload with %s', async (_, body, session, headers, bodyText) => {
    token = session;
    fake.answer('api_upload', reply(201, '{"job":1}'));
    const { xhr, events, progress, done } = makeXhr();
    xhr.open('post', '/api/user-hand-import');
    xhr.send(body);
    await done();
    const [call] = fake.callsOf('api_upload');
    expect(call.headers).toEqual(headers);
    expect(call.bodyText).toBe(bodyText);
    expect(events).toEqual(['load']);
    expect(progress).toEqual([[call.bodyLength, call.bodyLength, true]]);
    expect([xhr.status, xhr.responseText]).toEqual([201, '{"job":1}']);
    expect(xhr.opened).toBeNull();
  });

  it('sends form data with files as the multipart body it builds itself', async () => {
    fake.answer('api_upload', reply(200, '{"ok":true}'));
    const form = new FormData();
    form.append('upload_batch_id', 'batch_1');
    form.append('HH/a.txt', new File(['Hand #1\r\n'], 'a.txt'));
    const { xhr, events, done } = makeXhr();
    xhr.open('POST', '/api/user-hand-import');
    xhr.send(form);
    await done();
    expect(events).toEqual(['load']);
    const [call] = fake.callsOf('api_upload');
    const boundary = /^multipart\/form-data; boundary=(----WebKitFormBoundary[A-Za-z0-9]{16})$/.exec(call.headers?.['content-type'] ?? '')?.[1];
    expect(boundary).toBeDefined();
    expect(call.bodyText).toBe(
      `--${boundary}\r\nContent-Disposition: form-data; name="upload_batch_id"\r\n\r\nbatch_1\r\n` +
        `--${boundary}\r\nContent-Disposition: form-data; name="HH/a.txt"; filename="a.txt"\r\nContent-Type: application/octet-stream\r\n\r\nHand #1\r\n\r\n` +
        `--${boundary}--\r\n`,
    );
  });

  it('hands an error status to the page as a load', async () => {
    fake.answer('api_upload', reply(413, 'too large'));
    const { xhr, events, done } = makeXhr();
    xhr.open('PUT', '/api/feedback');
    xhr.send('x');
    await done();
    expect(events).toEqual(['load']);
    expect([xhr.status, xhr.responseText]).toEqual([413, 'too large']);
  });

  it('logs a refusal and dispatches one error event', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    fake.answer('api_upload', { error: 'api_upload: x-method, x-path and content-type are expected' });
    const { xhr, events, progress, done } = makeXhr();
    xhr.open('post', '/api/user-hand-import');
    xhr.send('x');
    await done();
    expect(events).toEqual(['error']);
    expect(progress).toEqual([]);
    expect(logged).toHaveBeenCalledWith('[selvanite] POST /api/user-hand-import', 'api_upload: x-method, x-path and content-type are expected');
  });

  it('leaves other addresses to the page', () => {
    const { xhr } = makeXhr();
    xhr.open('GET', 'https://example.org/file', false);
    xhr.send('body');
    expect(xhr.site).toBeNull();
    expect(xhr.opened).toEqual(['GET', 'https://example.org/file', false, undefined, undefined]);
    expect(xhr.sent).toEqual(['body']);
    expect(fake.calls).toEqual([]);
  });
});
