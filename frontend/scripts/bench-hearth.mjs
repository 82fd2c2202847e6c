// Measures the Hearth page in Debian's Chromium, on its parts built alone (bench/hearth.html): from
// the reply of 5,000 sessions handed to the page to the first frame that draws the calendar's days
// (aim: 150 ms), its settings read before. Medians over runs; wall times, so note the load.
// Usage: node scripts/bench-hearth.mjs [--runs 9] [--sessions 5000]
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { build } from 'vite';
import react from '@vitejs/plugin-react';
import { launchChromium, median, option, serve } from './benchSupport.mjs';

const RUNS = Number(option('--runs') ?? 9);
const SESSIONS = Number(option('--sessions') ?? 5000);
const AIM = 150;
const bench = resolve(import.meta.dirname, '../bench');

async function buildHarness() {
  const out = await mkdtemp(join(tmpdir(), 'hearth-bench-'));
  await build({
    root: bench,
    base: '/',
    logLevel: 'warn',
    plugins: [react()],
    // The hosted settings store answers at once: the clock runs from the sessions' reply.
    resolve: { alias: [{ find: /^.*\/lib\/goals\/hearthlogStore$/, replacement: join(bench, 'hearthlogStoreStub.ts') }] },
    build: { outDir: out, emptyOutDir: true, target: 'es2022', rollupOptions: { input: join(bench, 'hearth.html') } },
  });
  return out;
}

const out = await buildHarness();
const site = await serve(out);
const browser = await launchChromium();
try {
  const times = [];
  const figures = [];
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
  const page = await context.newPage();
  page.setDefaultTimeout(120_000);
  await page.goto(`${site.origin}/hearth.html`);
  await page.waitForFunction(() => '__bench' in window);
  // The first run warms the engine's code up; it is not counted.
  for (let run = 0; run <= RUNS; run += 1) {
    const ms = await page.evaluate((n) => window.__bench.page(window.__bench.sessionsBody(n)), SESSIONS);
    const alone = await page.evaluate((n) => window.__bench.figures(window.__bench.sessionsBody(n)), SESSIONS);
    if (run > 0) times.push(ms);
    if (run > 0) figures.push(alone);
  }
  await context.close();
  const m = median(times);
  console.log(`the figures alone (reply read, sessions, the tracker's view): median ${median(figures).toFixed(1)} ms`);
  console.log(
    `Hearth from ${SESSIONS} sessions, reply to the first frame of the calendar's days: median ${m.toFixed(1)} ms (aim ≤ ${AIM} ms) ${m <= AIM ? 'met' : 'MISSED'}  runs: ${times.map((t) => t.toFixed(1)).join(' ')}`,
  );
} finally {
  await browser.close();
  await site.close();
  await rm(out, { recursive: true, force: true });
}
