// Measures the main page (run "npm run build" first):
//  - the gzipped size of its initial code (the entry script, its preloaded modules and style sheets);
//  - the time from navigation to the first frame of the signed-in main page in Debian's Chromium,
//    as the median of repeated runs, with a stand-in bridge and a local hosted-service stand-in.
// Usage: node scripts/bench.mjs [--runs 15]
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join, normalize, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { chromium } from 'playwright-core';
import { startFakeHostedService } from './fake-hosted-service.mjs';

const DIST = resolve(import.meta.dirname, '../dist-track-public');
const AIM_KB = 300;
const AIM_MS = 500;
const at = process.argv.indexOf('--runs');
const RUNS = at > 0 ? Number(process.argv[at + 1]) : 15;

async function bundleSize() {
  const html = await readFile(join(DIST, 'track.html'), 'utf8');
  const files = [...html.matchAll(/(?:src|href)="(\/assets\/[^"]+\.(?:js|css))"/g)].map((m) => m[1]);
  const sizes = await Promise.all(
    files.map(async (file) => {
      const bytes = await readFile(join(DIST, file));
      return { file, raw: bytes.length, gz: gzipSync(bytes, { level: 9 }).length };
    }),
  );
  return sizes;
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff': 'font/woff', '.woff2': 'font/woff2' };
async function serve() {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = normalize(join(DIST, path));
    try {
      if (!file.startsWith(DIST)) throw new Error('outside');
      const body = await readFile(file);
      response.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(500, { 'content-type': 'text/plain' });
      response.end(`asset not found: ${path}`);
    }
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { origin: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((done) => server.close(done)) };
}

// Answers every command at once: the shell's own commands with what a fresh program gives.
const BRIDGE = `(() => {
  const answers = {
    'plugin:app|version': '0.1.3', 'plugin:deep-link|get_current': null, 'plugin:window|is_maximized': false,
    site: 'https://api.example', update_pending: null,
    status: { api: '', signed_in: true, folders: [], synced_ago_s: 30, busy: false, error: null, marks_today: 0, marks_pending: 0, uploads: 0 },
    api_fetch: { status: 200, content_type: 'application/json', body: '[]' },
  };
  window.__SELVANITE__ = {
    invoke: (name) => Promise.resolve(name in answers ? answers[name] : null),
    listen: () => Promise.resolve(() => {}),
    invokeRaw: () => Promise.resolve({ status: 200, content_type: 'application/json', body: '{}' }),
  };
  new MutationObserver((_, observer) => {
    if (!document.querySelector('[data-testid=main-app]')) return;
    observer.disconnect();
    requestAnimationFrame(() => requestAnimationFrame((t) => { window.__firstFrame = t; }));
  }).observe(document, { childList: true, subtree: true });
})();`;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

async function firstFrameTimes() {
  const service = await startFakeHostedService();
  const site = await serve();
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  const route = (context) =>
    context.route(
      (url) => /^\/(auth|rest)\/v1\//.test(url.pathname),
      async (r) => {
        const address = new URL(r.request().url());
        try {
          await r.fulfill({ response: await r.fetch({ url: `${service.url}${address.pathname}${address.search}` }) });
        } catch {
          // The page went away while its request was under way.
        }
      },
    );
  try {
    // Sign in once; every measured run starts with that stored session, as the program does.
    const first = await browser.newContext({ viewport: { width: 1280, height: 860 } });
    await first.addInitScript({ content: BRIDGE });
    await route(first);
    const page = await first.newPage();
    await page.goto(`${site.origin}/track.html`);
    await page.locator('#login-email').fill('player@example.org');
    await page.locator('#login-password').fill('correct-horse');
    await page.locator('#login-submit').click();
    await page.locator('[data-testid=main-app]').waitFor();
    const storage = await first.storageState();
    await first.close();

    const times = [];
    for (let run = 0; run < RUNS; run += 1) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 860 }, storageState: storage });
      await context.addInitScript({ content: BRIDGE });
      await route(context);
      const measured = await context.newPage();
      await measured.goto(`${site.origin}/track.html`, { waitUntil: 'commit' });
      await measured.waitForFunction(() => typeof window.__firstFrame === 'number', null, { timeout: 30_000 });
      times.push(await measured.evaluate(() => window.__firstFrame));
      await context.close();
    }
    return times;
  } finally {
    await browser.close();
    await site.close();
    await service.close();
  }
}

const sizes = await bundleSize();
const js = sizes.filter((s) => s.file.endsWith('.js')).reduce((sum, s) => sum + s.gz, 0);
const css = sizes.filter((s) => s.file.endsWith('.css')).reduce((sum, s) => sum + s.gz, 0);
console.log('Main page initial code (gzip -9):');
for (const s of sizes) console.log(`  ${s.file.padEnd(44)} ${(s.raw / 1024).toFixed(1).padStart(8)} KB  ${(s.gz / 1024).toFixed(1).padStart(7)} KB gz`);
const totalKb = (js + css) / 1024;
console.log(`  total ${totalKb.toFixed(1)} KB gz (JS ${(js / 1024).toFixed(1)}, CSS ${(css / 1024).toFixed(1)}); aim < ${AIM_KB} KB: ${totalKb < AIM_KB ? 'met' : 'NOT met'}`);

const times = await firstFrameTimes();
const med = median(times);
console.log(`Navigation to first frame of the signed-in main page, ${times.length} runs in Chromium:`);
console.log(`  median ${med.toFixed(0)} ms (min ${Math.min(...times).toFixed(0)}, max ${Math.max(...times).toFixed(0)}); aim < ${AIM_MS} ms: ${med < AIM_MS ? 'met' : 'NOT met'}`);
