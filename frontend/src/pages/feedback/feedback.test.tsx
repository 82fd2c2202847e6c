// Feedback: screenshot preparation with a recording canvas, the service's replies, and the page
// against a stubbed web service.
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { UNAVAILABLE, UNREACHABLE } from '../../lib/errorText';
import { installFakeBridge } from '../../lib/testing/fakeBridge';
import { failedReply, failureText, mediaAddress, readItems } from './feedbackApi';
import FeedbackPage from './FeedbackPage';
import { clearScreenshotsForTests } from './screenshotCache';
import { declaredSize, prepareScreenshot, targetSize, trySizes, type Drawing } from './screenshot';

/** A canvas that records its size and quality and answers a JPEG data URL of a chosen length per try. */
function recordingDrawing(width: number, height: number, lengths: number[], options: { decodeFails?: boolean; noCanvas?: boolean; type?: string } = {}) {
  const tries: Array<{ width: number; height: number; quality: number; fill: string }> = [];
  let released = 0;
  const drawing: Drawing = {
    decode: async () => {
      if (options.decodeFails) throw new Error('bad picture');
      return { source: {} as CanvasImageSource, width, height, release: () => (released += 1) };
    },
    canvas: (w, h) => {
      if (options.noCanvas) return null;
      const context = { fillStyle: '', fillRect: () => undefined, drawImage: () => undefined } as unknown as CanvasRenderingContext2D;
      return {
        context,
        toDataURL: (type, quality) => {
          // The screenshot paints with colours only, never a gradient or a pattern.
          // eslint-disable-next-line @typescript-eslint/no-base-to-string
          tries.push({ width: w, height: h, quality, fill: String(context.fillStyle) });
          const prefix = `data:${options.type ?? type};base64,`;
          return prefix + 'A'.repeat(Math.max(0, lengths[tries.length - 1] - prefix.length));
        },
      };
    },
  };
  return { drawing, tries, released: () => released };
}

const png = (type = 'image/png') => new File([new Uint8Array([1, 2, 3])], 'shot.png', { type });

describe('screenshot sizes', () => {
  it.each([
    [
      4000,
      3000,
      [
        [2133, 1600, 0.86],
        [2133, 1600, 0.75],
        [1706, 1280, 0.72],
        [1386, 1040, 0.7],
      ],
    ],
    [
      800,
      600,
      [
        [800, 600, 0.86],
        [800, 600, 0.75],
        [640, 480, 0.72],
        [520, 390, 0.7],
      ],
    ],
    [
      5120,
      1000,
      [
        [2560, 500, 0.86],
        [2560, 500, 0.75],
        [2048, 400, 0.72],
        [1664, 325, 0.7],
      ],
    ],
  ])('%d x %d', (w, h, expected) => {
    expect(trySizes(w, h).map((t) => [t.width, t.height, t.quality])).toEqual(expected);
  });

  it('rounds halves up', () => {
    expect(targetSize(2561, 3)).toEqual({ width: 2560, height: 3 });
    expect(targetSize(3, 3200)).toEqual({ width: 2, height: 1600 });
    expect(targetSize(5, 3200)).toEqual({ width: 3, height: 1600 });
  });
});

describe('preparing a screenshot', () => {
  it('takes the first try that fits, on a #fafafa ground, and lets the picture go', async () => {
    const canvas = recordingDrawing(4000, 3000, [2_000_000, 1_600_000, 1_500_000, 10]);
    const url = await prepareScreenshot(png(), canvas.drawing);
    expect(url).toHaveLength(1_500_000);
    expect(url.startsWith('data:image/jpeg;base64,')).toBe(true);
    expect(canvas.tries).toEqual([
      { width: 2133, height: 1600, quality: 0.86, fill: '#fafafa' },
      { width: 2133, height: 1600, quality: 0.75, fill: '#fafafa' },
      { width: 1706, height: 1280, quality: 0.72, fill: '#fafafa' },
    ]);
    expect(canvas.released()).toBe(1);
  });

  it.each([
    ['an SVG', { type: 'image/svg+xml' }, {}, [10], 'JPEG, PNG or WebP only'],
    ['a picture that does not decode', {}, { decodeFails: true }, [10], 'Unreadable image'],
    ['no canvas', {}, { noCanvas: true }, [10], 'Canvas unavailable'],
    ['a canvas that cannot write JPEG', {}, { type: 'image/png' }, [10], 'Canvas unavailable'],
    ['four tries too long', {}, {}, [2e6, 2e6, 2e6, 1_500_001], 'Image too large'],
  ])('%s fails with its text', async (_, file, options, lengths, text) => {
    const canvas = recordingDrawing(100, 100, lengths, options);
    await expect(prepareScreenshot(png((file as { type?: string }).type), canvas.drawing)).rejects.toThrow(text);
    if (!(options as { decodeFails?: boolean }).decodeFails && !(file as { type?: string }).type) expect(canvas.released()).toBe(1);
  });

  it('refuses a picture that declares a huge size before decoding it', async () => {
    const header = new Uint8Array(33);
    header.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
    new DataView(header.buffer).setUint32(16, 50_000);
    new DataView(header.buffer).setUint32(20, 50_000);
    const canvas = recordingDrawing(50_000, 50_000, [10]);
    const decode = vi.spyOn(canvas.drawing, 'decode');
    await expect(prepareScreenshot(new File([header], 'bomb.png', { type: 'image/png' }), canvas.drawing)).rejects.toThrow('Image too large');
    expect(decode).not.toHaveBeenCalled();
  });

  it('reads the declared size of each kind of header', () => {
    const gif = new Uint8Array([0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x40, 0x01, 0xc8, 0x00]);
    expect(declaredSize(gif)).toEqual({ width: 320, height: 200 });
    const jpeg = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 4, 0, 0, 0xff, 0xc0, 0, 17, 8, 0x02, 0x58, 0x03, 0x20, 3, 0, 0, 0]);
    expect(declaredSize(jpeg)).toEqual({ width: 800, height: 600 });
    const bmp = new Uint8Array(26);
    bmp.set([0x42, 0x4d]);
    new DataView(bmp.buffer).setInt32(18, 640, true);
    new DataView(bmp.buffer).setInt32(22, -480, true);
    expect(declaredSize(bmp)).toEqual({ width: 640, height: 480 });
    expect(declaredSize(new Uint8Array([1, 2, 3]))).toBeNull();
    expect(declaredSize(new Uint8Array(0))).toBeNull();
  });
});

describe('the service’s replies', () => {
  it.each([
    [JSON.stringify({ detail: 'Too many feedbacks' }), 429, 'Too many feedbacks', null],
    [JSON.stringify({ detail: '' }), 500, 'Not sent (500)', null],
    ['', 500, 'Not sent (500)', null],
    ['<html>oops</html>', 502, 'Not sent (502)', null],
    [JSON.stringify({ detail: 5 }), 400, 'Not sent (400)', null],
    [JSON.stringify({ detail: "'NoneType' object has no attribute 'get'" }), 500, UNAVAILABLE, "'NoneType' object has no attribute 'get'"],
    [JSON.stringify({ detail: 'KeyError: text' }), 422, UNAVAILABLE, 'KeyError: text'],
  ])('%s with %d reads %s', async (body, status, text, detail) => {
    expect(failureText(await failedReply(new Response(body, { status }), 'Not sent'))).toEqual({ text, detail });
  });

  it('encodes a media id so that it stays one query value', () => {
    expect(mediaAddress('3')).toBe('/api/feedback/media?id=3');
    expect(mediaAddress('a&admin=1#x/../y')).toBe('/api/feedback/media?id=a%26admin%3D1%23x%2F..%2Fy');
  });

  it('reads items of any shape without failing, once per id', () => {
    expect(readItems({ items: 'x' })).toBeNull();
    expect(readItems([])).toBeNull();
    expect(
      readItems({
        items: [
          null,
          { id: 7, body: 12, media: ['m1', 2, null, {}], reply: null, status: 'done' },
          { id: '7' },
          { body: 'no id' },
          { id: 'b', createdAt: '2025-01-01T10:00:00Z' },
        ],
      }),
    ).toEqual([
      { id: '7', createdAt: '', status: 'done', body: '', media: ['m1', '2'], reply: '' },
      { id: 'b', createdAt: '2025-01-01T10:00:00Z', status: '', body: '', media: [], reply: '' },
    ]);
  });
});

describe('the Feedback page', () => {
  let routes: (method: string, path: string, body: string | null) => Response | Promise<Response>;
  const calls: Array<{ method: string; path: string; body: string | null }> = [];
  const reply = (value: unknown, status = 200) => new Response(JSON.stringify(value), { status });

  beforeEach(() => {
    clearScreenshotsForTests();
    calls.length = 0;
    installFakeBridge(window, { answers: { 'plugin:app|version': { ok: '0.1.3' }, 'plugin:window|is_maximized': { ok: false } } });
    routes = () => reply({ items: [] });
    vi.stubGlobal(
      'fetch',
      vi.fn(async (path: string, init?: RequestInit) => {
        const call = { method: init?.method ?? 'GET', path, body: (init?.body as string | undefined) ?? null };
        calls.push(call);
        return routes(call.method, path, call.body);
      }),
    );
  });
  afterEach(() => vi.unstubAllGlobals());

  it('lists items with their labels, body as text and reply, and fetches each screenshot once', async () => {
    routes = (_, path) =>
      path === '/api/feedback'
        ? reply({
            items: [
              { id: '1', createdAt: '2025-03-05T14:07:00Z', status: 'declined', body: '<b>bold?</b>\nline two', media: ['m1', 'm1'], reply: 'Thanks!' },
              { id: '2', createdAt: 'x', status: 'weird', body: '', media: ['m2'] },
            ],
          })
        : path.endsWith('m1')
          ? reply({ data: 'data:image/jpeg;base64,AAAA' })
          : reply({ data: 'javascript:alert(1)' });
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    render(<FeedbackPage />);
    const items = await screen.findAllByTestId('feedback-item');
    expect(items).toHaveLength(2);
    expect(screen.getAllByTestId('feedback-status').map((s) => s.textContent)).toEqual(['Not planned']);
    expect(screen.getByText(/<b>bold\?<\/b>/)).toBeInTheDocument();
    expect(screen.getByTestId('feedback-reply')).toHaveTextContent('TavelruneThanks!');
    await waitFor(() => expect(screen.getAllByRole('button', { name: 'Open the image' })).toHaveLength(2));
    expect(await screen.findByTestId('screenshot-error')).toHaveTextContent('Screenshot unavailable');
    expect(calls.filter((c) => c.path.startsWith('/api/feedback/media')).map((c) => c.path)).toEqual([
      '/api/feedback/media?id=m1',
      '/api/feedback/media?id=m2',
    ]);
    expect(errors).toHaveBeenCalledWith('[feedback] screenshot m2', expect.anything());
  });

  it('sends the exact body, puts the new item first with its screenshots cached, and clears the composer', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    routes = (method) =>
      method === 'POST'
        ? reply({ id: 'new', createdAt: '', status: 'new', body: '  hi  ', media: [] })
        : reply({ items: [{ id: 'old', body: 'before', media: [] }] });
    render(<FeedbackPage />);
    await screen.findByText('before');
    const field = screen.getByLabelText('Feedback');
    const sendButton = screen.getByRole('button', { name: 'Send' });
    fireEvent.change(field, { target: { value: '   ' } });
    expect(sendButton).toBeDisabled();
    fireEvent.keyDown(field, { key: 'Enter', ctrlKey: true });
    fireEvent.change(field, { target: { value: '  hi  ' } });
    await waitFor(() => expect(sendButton).toBeEnabled());
    fireEvent.keyDown(field, { key: 'Enter', ctrlKey: true });
    await waitFor(() => expect(screen.getAllByTestId('feedback-item')).toHaveLength(2));
    const post = calls.filter((c) => c.method === 'POST');
    expect(post.map((c) => [c.path, c.body])).toEqual([['/api/feedback', '{"app":"tavelrune","version":"0.1.3","text":"  hi  ","images":[]}']]);
    expect(screen.getAllByTestId('feedback-status')[0]).toHaveTextContent('Received');
    expect(field).toHaveValue('');
    expect(errors).not.toHaveBeenCalled();
  });

  it('shows the service’s detail or the fallback with the status, keeps the text, and logs with its prefix', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    routes = (method) => (method === 'POST' ? new Response('', { status: 500 }) : reply({ detail: 'Come back later' }, 429));
    render(<FeedbackPage />);
    expect(await screen.findByTestId('feedback-error')).toHaveTextContent('Come back later');
    expect(errors).toHaveBeenCalledWith('[feedback] list', expect.anything());
    fireEvent.change(screen.getByLabelText('Feedback'), { target: { value: 'bug' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    await waitFor(() => expect(screen.getByTestId('feedback-error')).toHaveTextContent('Not sent (500)'));
    expect(screen.getByLabelText('Feedback')).toHaveValue('bug');
    expect(errors).toHaveBeenCalledWith('[feedback] send', expect.anything());

    // A send the service never answered reads in the player's words.
    const refused = "POST /api/feedback: Failed to connect to 127.0.0.1 port 39481 after 0 ms: Couldn't connect to server";
    routes = () => Promise.reject(new TypeError(`[selvanite] POST /api/feedback: ${refused}`));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Send' })));
    await waitFor(() => expect(screen.getByTestId('feedback-error')).toHaveTextContent(UNREACHABLE));
    expect(screen.getByLabelText('Feedback')).toHaveValue('bug');
  });

  it('pastes image files as screenshots and leaves other pastes alone', async () => {
    render(<FeedbackPage />);
    const field = screen.getByLabelText('Feedback');
    const svg = new File(['<svg/>'], 'a.svg', { type: 'image/svg+xml' });
    const pasted = fireEvent.paste(field, { clipboardData: { files: [svg, new File(['x'], 'a.txt', { type: 'text/plain' })] } });
    expect(pasted).toBe(false);
    expect(await screen.findByTestId('feedback-error')).toHaveTextContent('JPEG, PNG or WebP only');
    const text = fireEvent.paste(field, { clipboardData: { files: [], getData: () => 'words' } });
    expect(text).toBe(true);
  });
});
