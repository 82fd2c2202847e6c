import { describe, expect, it } from 'vitest';
import { fakeCalls, newPageWithFakeBridge } from './support/browser';
import { useBuiltPages } from './support/suite';

const suite = useBuiltPages();

describe('the pages share one frame', () => {
  it.each([
    { page: 'track.html', title: 'Tavelrune', htmlClass: 'selvanite', viewport: true, transport: true },
    { page: 'hud.html', title: 'Tavelrune HUD', htmlClass: null, viewport: false, transport: false },
    { page: 'opponent.html', title: 'Tavelrune', htmlClass: 'selvanite', viewport: true, transport: true },
  ])('$page', async ({ page: name, title, htmlClass, viewport, transport }) => {
    const nothing = { ok: null };
    const { page, context, problems } = await newPageWithFakeBridge(suite.browser, {
      answers: { hud_data: nothing, hud_panels: nothing, opponent_target: nothing },
    });
    await page.goto(`${suite.served.origin}/${name}`);
    await page.locator('#root > *').first().waitFor();
    const frame = await page.evaluate(() => {
      const head = [...document.head.children];
      const firstSheet = head.findIndex((e) => e.matches('link[rel=stylesheet]'));
      const layerStyle = head.findIndex((e) => e.matches('style') && e.textContent === '@layer properties, theme, base, components, utilities;');
      return {
        lang: document.documentElement.lang,
        classes: [...document.documentElement.classList],
        title: document.title,
        viewport: document.querySelector('meta[name=viewport]')?.getAttribute('content') ?? null,
        layerBeforeSheets: layerStyle >= 0 && firstSheet > layerStyle,
        entryScripts: document.querySelectorAll('script[type=module][src]').length,
        preloads: [...document.querySelectorAll('link[rel=modulepreload]')].map((l) => l.getAttribute('href')),
        bodyChildren: [...document.body.children].filter((e) => e.tagName !== 'SCRIPT').map((e) => e.id),
      };
    });
    expect(frame.lang).toBe('en');
    expect(frame.title).toBe(title);
    expect(frame.classes).toEqual(htmlClass ? [htmlClass, 'edition-public'] : ['edition-public']);
    expect(frame.viewport).toBe(viewport ? 'width=device-width, initial-scale=1' : null);
    expect(frame.layerBeforeSheets).toBe(true);
    expect(frame.entryScripts).toBe(1);
    expect(frame.preloads.every((href) => href?.startsWith('/assets/'))).toBe(true);
    expect(frame.preloads.some((href) => href?.includes('/apiTransport-'))).toBe(transport);
    expect(frame.bodyChildren).toEqual(['root']);
    await expect.poll(() => page.evaluate(() => document.querySelectorAll('link[rel=stylesheet]').length)).toBeGreaterThanOrEqual(4);
    await expect
      .poll(() =>
        page.evaluate(() =>
          [...document.fonts]
            .filter((f) => f.family.replace(/["']/g, '') === 'Roboto')
            .map((f) => `${f.weight} ${f.display}`)
            .sort(),
        ),
      )
      .toEqual(['400 swap', '500 swap', '700 swap']);
    expect(problems).toEqual([]);
    await context.close();
  });

  it('the opponent page reports a start-up failure in the page', async () => {
    const { page, context } = await newPageWithFakeBridge(suite.browser, {});
    await page.goto(`${suite.served.origin}/opponent.html`);
    await page.evaluate(() => {
      setTimeout(() => {
        throw new Error('boom');
      });
      // A rejection that is no Error must show too.
      // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
      void Promise.reject('plain reason');
    });
    const blocks = page.locator('body > pre');
    await expect.poll(() => blocks.count()).toBe(2);
    const texts = await blocks.allTextContents();
    expect(texts.some((t) => t.startsWith('boom\nError: boom'))).toBe(true);
    expect(texts).toContain('plain reason');
    expect(await blocks.first().getAttribute('style')).toBe('color:#f87171;padding:16px;white-space:pre-wrap;font:12px Inter,sans-serif');
    await context.close();
  });
});

describe('the page transport in the browser', () => {
  it('sends form data through api_upload as multipart, and fetches through api_fetch', async () => {
    const { page, context } = await newPageWithFakeBridge(suite.browser, {
      answers: {
        api_upload: { ok: { status: 202, content_type: 'application/json', body: '{"job":"queued"}' } },
        api_fetch: { ok: { status: 204, content_type: 'application/json', body: 'ignored' } },
      },
    });
    await page.goto(`${suite.served.origin}/track.html`);
    const result = await page.evaluate(async () => {
      const form = new FormData();
      form.append('files', new Blob(['PokerStars Hand #1'], { type: 'text/plain' }), 'h.txt');
      const upload = await new Promise<{ status: number; text: string; progress: number[] }>((resolve, reject) => {
        const xhr = new XMLHttpRequest();
        const progress: number[] = [];
        xhr.upload.onprogress = (e) => progress.push(e.loaded, e.total);
        xhr.onload = () => resolve({ status: xhr.status, text: xhr.responseText, progress });
        xhr.onerror = () => reject(new Error('error event'));
        xhr.open('post', '/api/user-hand-import');
        xhr.send(form);
      });
      const response = await fetch('/api/hand-marks?limit=5', { method: 'delete' });
      const refused = await fetch('/api/feedback', { method: 'POST', body: form }).then(
        () => 'sent',
        (e: Error) => `${e.name}: ${e.message}`,
      );
      return { upload, fetched: [response.status, response.body === null], refused };
    });
    const calls = await fakeCalls(page);
    const upload = calls.find((c) => c.name === 'api_upload')!;
    expect(upload.headers!['x-method']).toBe('POST');
    expect(upload.headers!['x-path']).toBe('/api/user-hand-import');
    expect(upload.headers!['content-type']).toMatch(/^multipart\/form-data; boundary=/);
    expect(upload.headers!['x-token']).toBeUndefined();
    expect(upload.bodyText).toContain('filename="h.txt"');
    expect(upload.bodyText).toContain('PokerStars Hand #1');
    expect(result.upload).toEqual({ status: 202, text: '{"job":"queued"}', progress: [upload.bodyLength, upload.bodyLength] });
    expect(calls.find((c) => c.name === 'api_fetch')!.args).toEqual({ method: 'DELETE', path: '/api/hand-marks?limit=5', body: null, token: null });
    expect(result.fetched).toEqual([204, true]);
    expect(result.refused).toBe('TypeError: [selvanite] POST /api/feedback: only a text body crosses to the site');
    await context.close();
  });
});
