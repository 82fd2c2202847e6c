// The Feedback page in Chromium: real picture files through the picker, the canvas's own JPEG
// encoding, and the requests the page makes of a loopback web service.
import type { Page } from 'playwright-core';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { textsOutside } from './support/boxes';
import { mainScript, signInByPassword } from './support/mainPage';
import { openWithLoopbackService, startLoopbackWebService, type LoopbackWebService, type ServiceHandler } from './support/loopbackWebService';
import { useSignInSuite } from './support/suite';

const suite = useSignInSuite();
let service: LoopbackWebService;

beforeEach(async () => {
  service = await startLoopbackWebService(() => ({ json: [] }));
});
afterEach(async () => {
  await service.close();
});

async function feedbackPage(handler: ServiceHandler): Promise<Page> {
  // The frame's own poll of the results route gets a list.
  service.setHandler((request) => (request.path.startsWith('/api/hand-stats/results') ? { json: [] } : handler(request)));
  suite.opened = await openWithLoopbackService(suite.browser, `${suite.served.origin}/track.html`, suite.service.url, service, mainScript());
  const { page } = suite.opened;
  // Every canvas encoding is recorded: its size and quality.
  await page.evaluate(() => {
    const w = window as unknown as { __encodings: Array<[number, number, number]> };
    w.__encodings = [];
    // Called back with .call on the canvas, so it keeps its receiver.
    // eslint-disable-next-line @typescript-eslint/unbound-method
    const original = HTMLCanvasElement.prototype.toDataURL;
    HTMLCanvasElement.prototype.toDataURL = function (this: HTMLCanvasElement, type?: string, quality?: number) {
      w.__encodings.push([this.width, this.height, Number(quality)]);
      return original.call(this, type, quality);
    };
  });
  await signInByPassword(page);
  await page.getByTestId('main-app').waitFor();
  await page.getByRole('button', { name: 'Feedback', exact: true }).click();
  await page.getByTestId('page-feedback').waitFor();
  return page;
}

/** Picture files made in the page (noise, transparency) and handed to the picker as the player would choose them. */
async function choosePictures(page: Page, pictures: Array<{ width: number; height: number; kind: 'noise' | 'clear' | 'plain'; type?: string }>) {
  await page.evaluate(async (list) => {
    const transfer = new DataTransfer();
    for (const [i, p] of list.entries()) {
      const canvas = document.createElement('canvas');
      canvas.width = p.width;
      canvas.height = p.height;
      const context = canvas.getContext('2d')!;
      if (p.kind === 'noise') {
        const image = context.createImageData(p.width, p.height);
        for (let k = 0; k < image.data.length; k += 65536) crypto.getRandomValues(image.data.subarray(k, k + 65536));
        for (let k = 3; k < image.data.length; k += 4) image.data[k] = 255;
        context.putImageData(image, 0, 0);
      } else if (p.kind === 'plain') {
        context.fillStyle = '#2563eb';
        context.fillRect(0, 0, p.width, p.height);
      }
      const type = p.type ?? 'image/png';
      const blob = await new Promise<Blob>((resolve) => canvas.toBlob((b) => resolve(b!), type, 1));
      transfer.items.add(new File([blob], `picture-${i}.png`, { type }));
    }
    (window as unknown as { __encodings: unknown[] }).__encodings = [];
    const input = document.querySelector<HTMLInputElement>('[data-testid=screenshot-picker]')!;
    input.files = transfer.files;
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }, pictures);
}

const encodings = (page: Page) => page.evaluate(() => (window as unknown as { __encodings: Array<[number, number, number]> }).__encodings);
const thumbnails = (page: Page) => page.getByTestId('feedback-composer').getByRole('button', { name: 'Open the image' });

describe('the Feedback page in the browser', () => {
  it('tries a noisy 4000 x 3000 picture at the sizes and qualities in turn and keeps the first that fits', async () => {
    const page = await feedbackPage(() => ({ json: { items: [] } }));
    await choosePictures(page, [{ width: 4000, height: 3000, kind: 'noise' }]);
    await page.waitForFunction(() => document.querySelector('[data-testid=feedback-error], [data-testid=feedback-composer] img'), undefined, {
      timeout: 100_000,
    });
    const tried = await encodings(page);
    const four = [
      [2133, 1600, 0.86],
      [2133, 1600, 0.75],
      [1706, 1280, 0.72],
      [1386, 1040, 0.7],
    ];
    // Noise is the worst case for JPEG: the full size is always too large.
    expect(tried.length).toBeGreaterThanOrEqual(2);
    expect(tried).toEqual(four.slice(0, tried.length));
    const kept = await page.evaluate(() => {
      const img = document.querySelector<HTMLImageElement>('[data-testid=feedback-composer] img');
      return img ? { size: [img.naturalWidth, img.naturalHeight], length: img.src.length } : null;
    });
    if (kept) {
      expect(kept.size).toEqual(tried.at(-1)!.slice(0, 2));
      expect(kept.length).toBeLessThanOrEqual(1_500_000);
    } else {
      expect(tried).toHaveLength(4);
      expect(await page.getByTestId('feedback-error').textContent()).toBe('Image too large');
    }
  }, 120_000);

  it('lays a transparent picture on #fafafa', async () => {
    const page = await feedbackPage(() => ({ json: { items: [] } }));
    await choosePictures(page, [{ width: 64, height: 48, kind: 'clear' }]);
    await expect.poll(() => thumbnails(page).count()).toBe(1);
    const pixel = await page.evaluate(async () => {
      const img = document.querySelector<HTMLImageElement>('[data-testid=feedback-composer] img')!;
      await img.decode();
      const canvas = document.createElement('canvas');
      canvas.width = img.naturalWidth;
      canvas.height = img.naturalHeight;
      const context = canvas.getContext('2d')!;
      context.drawImage(img, 0, 0);
      return { src: img.src.slice(0, 23), size: [img.naturalWidth, img.naturalHeight], rgb: [...context.getImageData(32, 24, 1, 1).data.slice(0, 3)] };
    });
    expect(pixel.src).toBe('data:image/jpeg;base64,');
    expect(pixel.size).toEqual([64, 48]);
    for (const channel of pixel.rgb) expect(Math.abs(channel - 250)).toBeLessThanOrEqual(2);
  });

  it('takes only what fits under six screenshots, then sends the exact body and shows the sent pictures without fetching them', async () => {
    let created = 0;
    const page = await feedbackPage((request) => {
      if (request.method === 'POST') {
        created += 1;
        const sent = JSON.parse(request.body) as { images: string[] };
        return { json: { id: `f${created}`, createdAt: '2025-03-05T14:07:00Z', status: 'new', body: 'ok', media: sent.images.map((_, i) => `m${i}`) } };
      }
      return { json: { items: [] } };
    });
    await choosePictures(page, [
      { width: 40, height: 30, kind: 'plain' },
      { width: 40, height: 30, kind: 'plain', type: 'image/jpeg' },
    ]);
    await expect.poll(() => thumbnails(page).count()).toBe(2);
    await choosePictures(
      page,
      Array.from({ length: 10 }, () => ({ width: 20, height: 20, kind: 'plain' as const })),
    );
    await expect.poll(() => thumbnails(page).count()).toBe(6);
    expect(await encodings(page)).toHaveLength(4);
    expect(await page.getByText('Screenshot', { exact: true }).count()).toBe(0);

    await page.getByPlaceholder('Bug, idea, request…').fill('  two lines\nhere ');
    await page.getByPlaceholder('Bug, idea, request…').press('Control+Enter');
    await expect.poll(() => page.getByTestId('feedback-item').count()).toBe(1);
    const posts = service.requests.filter((r) => r.method === 'POST');
    expect(posts.map((r) => r.path)).toEqual(['/api/feedback']);
    expect(posts[0].authorization).toMatch(/^Bearer ey/);
    const body = JSON.parse(posts[0].body) as Record<string, unknown>;
    expect(Object.keys(body)).toEqual(['app', 'version', 'text', 'images']);
    expect(body).toMatchObject({ app: 'tavelrune', version: '0.1.3', text: '  two lines\nhere ' });
    expect((body.images as string[]).every((url) => url.startsWith('data:image/jpeg;base64,'))).toBe(true);
    expect(await page.getByTestId('feedback-item').getByRole('button', { name: 'Open the image' }).count()).toBe(6);
    expect(service.requests.filter((r) => r.path.startsWith('/api/feedback/media'))).toEqual([]);
    expect(await page.getByPlaceholder('Bug, idea, request…').inputValue()).toBe('');
    expect(suite.opened!.problems).toEqual([]);
  });

  it('fetches an earlier screenshot once, as its card comes into view, and again never after leaving the page', async () => {
    const items = Array.from({ length: 12 }, (_, i) => ({
      id: `f${i}`,
      createdAt: '2025-03-05T14:07:00Z',
      status: 'done',
      body: `feedback ${i}\n\n\n\n\n`,
      media: [`id ${i}&x=1#top`],
    }));
    const page = await feedbackPage((request) => {
      if (request.path === '/api/feedback') return { json: { items } };
      if (request.path.startsWith('/api/feedback/media?id='))
        return { json: { data: 'data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==' } };
      return undefined;
    });
    await expect.poll(() => page.getByTestId('feedback-item').count()).toBe(12);
    await expect.poll(() => service.requests.filter((r) => r.path.startsWith('/api/feedback/media')).length).toBeGreaterThan(0);
    const early = service.requests.filter((r) => r.path.startsWith('/api/feedback/media')).length;
    expect(early).toBeLessThan(12);
    expect(service.requests.find((r) => r.path.startsWith('/api/feedback/media'))!.path).toBe('/api/feedback/media?id=id%200%26x%3D1%23top');
    for (const item of await page.getByTestId('feedback-item').all()) await item.scrollIntoViewIfNeeded();
    await expect.poll(() => service.requests.filter((r) => r.path.startsWith('/api/feedback/media')).length).toBe(12);

    await page.getByRole('button', { name: 'Hearth', exact: true }).click();
    await page.getByTestId('page-hearth').waitFor();
    await page.getByRole('button', { name: 'Feedback', exact: true }).click();
    await page.getByTestId('page-feedback').waitFor();
    await expect.poll(() => service.requests.filter((r) => r.path === '/api/feedback').length).toBe(2);
    await expect.poll(() => page.getByTestId('feedback-item').getByRole('button', { name: 'Open the image' }).count()).toBe(12);
    expect(service.requests.filter((r) => r.path.startsWith('/api/feedback/media'))).toHaveLength(12);
    expect(service.requests.filter((r) => r.path === '/api/feedback')).toHaveLength(2);

    await page.getByTestId('feedback-item').first().getByRole('button', { name: 'Open the image' }).click();
    await page.getByTestId('image-viewer').waitFor();
    await page.keyboard.press('Escape');
    await page.getByTestId('image-viewer').waitFor({ state: 'detached' });
  });

  it('keeps the words typed while a send waits, and says when a paste was cut at 5,000 characters', async () => {
    let answer: (reply: { json: unknown }) => void = () => undefined;
    const page = await feedbackPage((request) => (request.method === 'POST' ? new Promise((resolve) => (answer = resolve)) : { json: { items: [] } }));
    const field = page.getByPlaceholder('Bug, idea, request…');
    await field.fill('the HUD lags');
    await page.getByRole('button', { name: 'Send' }).click();
    await expect.poll(() => service.requests.filter((r) => r.method === 'POST').length).toBe(1);
    await field.press('End');
    await field.pressSequentially(' and the lobby freezes');
    answer({ json: { id: 'f1', createdAt: '2026-12-18T10:00:00Z', status: 'new', body: 'the HUD lags', media: [] } });
    await page.getByTestId('feedback-item').waitFor();
    expect(await field.inputValue()).toBe('and the lobby freezes');

    await field.fill('');
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    await page.evaluate((text) => navigator.clipboard.writeText(text), 'x'.repeat(6000));
    await field.press('Control+V');
    await expect.poll(() => field.inputValue().then((text) => text.length)).toBe(5000);
    await expect
      .poll(() => page.getByTestId('feedback-cut').textContent())
      .toBe('Only the first 5,000 characters were kept: a feedback holds no more. Send the rest in another one.');
  });

  it('says in plain words that the service could not be reached, keeps the text, and holds the technical text in the tooltip', async () => {
    const page = await feedbackPage(() => ({ json: { items: [] } }));
    await page.getByPlaceholder('Bug, idea, request…').fill('the HUD lags');
    await service.close();
    await page.getByRole('button', { name: 'Send' }).click();
    const error = page.getByTestId('feedback-error');
    await expect.poll(() => error.textContent()).toBe("Can't reach the Tavelrune service. Check your connection and try again.");
    expect(await page.getByPlaceholder('Bug, idea, request…').inputValue()).toBe('the HUD lags');
    await error.hover();
    await expect.poll(() => page.getByRole('tooltip').textContent()).toMatch(/^Can't reach the Tavelrune service\..*POST \/api\/feedback: /);
    await page.setViewportSize({ width: 720, height: 480 });
    expect(await textsOutside(page.getByTestId('feedback-composer'))).toEqual([]);
  });
});
