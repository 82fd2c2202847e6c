// Measures the Hands page's pieces in Debian's Chromium, on a harness built from bench.html:
//  - the hand table with 100,000 rows scrolled by script: the 95th percentile of the frame
//    interval against a plain 100-row table scrolled the same way in the same run (aim: within
//    1.2 times), the longest task (aim: none over 50 ms), the row elements in the page (aim:
//    under 100), and appending 100 rows (aim: under 10 ms);
//  - the replayer on a ten-seat hand of 200 actions: the 95th percentile from an arrow key to the
//    paint of its step over every step (aim: under one 60 Hz frame, 16.7 ms). Each key is pressed
//    as a frame begins, as held keys come in step with the frames, and the time runs to the task
//    after that frame's rendering: the step's whole cost (the handler, React's render and commit,
//    style, layout and paint). A key pressed just after a frame would also wait for the next one,
//    a whole frame interval that no page can spare: measured so, a step that costs nothing takes
//    16.7 ms.
// Usage: node scripts/bench-pages.mjs [--rounds 3]
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { build } from 'vite';

const ROOT = resolve(import.meta.dirname, '..');
const at = process.argv.indexOf('--rounds');
const ROUNDS = at > 0 ? Number(process.argv[at + 1]) : 3;

const out = await mkdtemp(join(tmpdir(), 'selvanite-bench-'));
await build({
  root: ROOT,
  configFile: join(ROOT, 'vite.config.ts'),
  logLevel: 'warn',
  build: { outDir: out, emptyOutDir: true, rollupOptions: { input: { bench: join(ROOT, 'bench.html') } } },
});

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff': 'font/woff', '.woff2': 'font/woff2' };
// Every failure, an address that does not decode included, is answered.
const server = createServer((request, response) => void answer(request, response));
async function answer(request, response) {
  try {
    const file = normalize(join(out, decodeURIComponent(new URL(request.url ?? '', 'http://x').pathname)));
    if (!file.startsWith(out)) throw new Error('outside');
    const body = await readFile(file);
    response.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
    response.end(body);
  } catch {
    response.writeHead(404);
    response.end();
  }
}
await new Promise((done) => server.listen(0, '127.0.0.1', done));
const origin = `http://127.0.0.1:${server.address().port}`;

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
});

async function open(mode) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
  // Nothing leaves the machine: the hosted service's requests fail at once.
  await context.route(
    (url) => url.origin !== origin,
    (route) => route.abort(),
  );
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error(`[${mode}] ${error.message}`));
  await page.goto(`${origin}/bench.html?mode=${mode}`);
  await page.waitForFunction(() => window.__bench?.ready === true, null, { timeout: 120_000 });
  await page.waitForTimeout(500);
  return { page, close: () => context.close() };
}

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * q))];
};
const median = (values) => quantile(values, 0.5);

async function scroll(page) {
  return page.evaluate(async () => {
    const well = document.querySelector('.sv-page-well');
    const long = [];
    const observer = new PerformanceObserver((list) => long.push(...list.getEntries().map((entry) => entry.duration)));
    observer.observe({ type: 'longtask' });
    const times = [];
    let rows = 0;
    await new Promise((done) => {
      const step = (time) => {
        times.push(time);
        rows = Math.max(rows, document.querySelectorAll('[data-hand]').length);
        well.scrollTop += 80;
        if (times.length < 240) requestAnimationFrame(step);
        else done();
      };
      requestAnimationFrame(step);
    });
    await new Promise((done) => setTimeout(done, 100));
    observer.disconnect();
    const deltas = times
      .slice(1)
      .map((t, i) => t - times[i])
      .sort((a, b) => a - b);
    return { p95: deltas[Math.floor(deltas.length * 0.95)], longest: Math.max(0, ...long), rows };
  });
}

try {
  const list = [];
  const plain = [];
  const appends = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    const table = await open('list&rows=100000');
    list.push(await scroll(table.page));
    for (let i = 0; i < 5; i += 1) appends.push(await table.page.evaluate(() => window.__bench.append(100)));
    await table.close();
    const reference = await open('static');
    plain.push(await scroll(reference.page));
    await reference.close();
  }
  const listP95 = median(list.map((r) => r.p95));
  const plainP95 = median(plain.map((r) => r.p95));
  const longest = Math.max(...list.map((r) => r.longest));
  const rows = Math.max(...list.map((r) => r.rows));
  const append = median(appends);
  console.log(`Hand table, 100,000 rows, ${ROUNDS} scripted scrolls of 240 frames:`);
  console.log(
    `  p95 frame interval ${listP95.toFixed(1)} ms against ${plainP95.toFixed(1)} ms for a plain 100-row table: ${(listP95 / plainP95).toFixed(2)} times (aim <= 1.2: ${listP95 / plainP95 <= 1.2 ? 'met' : 'NOT met'})`,
  );
  console.log(
    `  longest task ${longest.toFixed(0)} ms (aim <= 50: ${longest <= 50 ? 'met' : 'NOT met'}); at most ${rows} row elements (aim < 100: ${rows < 100 ? 'met' : 'NOT met'})`,
  );
  console.log(`  appending 100 rows: median ${append.toFixed(1)} ms of ${appends.length} (aim < 10: ${append < 10 ? 'met' : 'NOT met'})`);

  const replayer = await open('replayer');
  const steps = await replayer.page.evaluate(async () => {
    const durations = [];
    const last = Number(document.querySelector('[data-testid=replayer]').getAttribute('data-steps')) - 1;
    for (let step = 0; step < last; step += 1) {
      const took = await new Promise((done) =>
        requestAnimationFrame(() => {
          const start = performance.now();
          // Queued before the key: it runs once this frame's rendering is done.
          setTimeout(() => done(performance.now() - start), 0);
          document.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }));
        }),
      );
      durations.push(took);
    }
    return durations;
  });
  await replayer.close();
  const p95 = quantile(steps, 0.95);
  console.log(`Replayer, ten seats and 200 actions, ${steps.length} steps by the arrow key:`);
  console.log(`  key to paint p95 ${p95.toFixed(1)} ms, median ${median(steps).toFixed(1)} ms (aim < 16.7: ${p95 < 16.7 ? 'met' : 'NOT met'})`);
} finally {
  await browser.close();
  server.close();
  await rm(out, { recursive: true, force: true });
}
