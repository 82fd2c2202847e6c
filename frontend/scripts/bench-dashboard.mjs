// Measures the results dashboard in Debian's Chromium, on its parts built alone (bench/dashboard.html):
//  - a curve of 1,000,000 points: from the chart reply handed to the page (the native proxy's
//    answer, its body a text) to the first frame that draws it, as a ratio of JSON.parse of the
//    same body in the same run (the fastest of three; aim: at most 1.5), and the points drawn per
//    pixel column per series (aim: at most 2);
//  - a legend click and a unit switch on that curve: click to the frame that shows it (aim: 50 ms);
//  - the Sessions tab from 10,000 sessions: choice to the frame that shows it (aim: 150 ms), and a
//    sort of it (aim: 50 ms).
// Medians over runs. Usage: node scripts/bench-dashboard.mjs [--runs 5] [--points 1000000] [--sessions 10000]
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { build } from 'vite';
import react from '@vitejs/plugin-react';
import { launchChromium, median, option, serve } from './benchSupport.mjs';

const RUNS = Number(option('--runs') ?? 5);
const POINTS = Number(option('--points') ?? 1_000_000);
const SESSIONS = Number(option('--sessions') ?? 10_000);
const AIM = { ratio: 1.5, perColumn: 2, click: 50, tab: 150, sort: 50 };

async function buildHarness() {
  const out = await mkdtemp(join(tmpdir(), 'dashboard-bench-'));
  await build({
    root: resolve(import.meta.dirname, '../bench'),
    base: '/',
    logLevel: 'warn',
    plugins: [react()],
    build: { outDir: out, emptyOutDir: true, target: 'es2022', rollupOptions: { input: resolve(import.meta.dirname, '../bench/dashboard.html') } },
  });
  return out;
}

const out = await buildHarness();
const site = await serve(out);
// gc() lets the bench clear its own garbage (the yardstick's parses) before the curve's clock starts.
const browser = await launchChromium(['--js-flags=--expose-gc']);
const report = (name, values, aim, unit = 'ms') => {
  const m = median(values);
  console.log(
    `${name}: median ${m.toFixed(unit === '×' ? 2 : 1)}${unit} (aim ≤ ${aim}${unit}) ${m <= aim ? 'met' : 'MISSED'}  runs: ${values.map((v) => v.toFixed(unit === '×' ? 2 : 1)).join(' ')}`,
  );
};
try {
  const ratios = [];
  const replyMs = [];
  const parseMs = [];
  const perColumn = [];
  const legend = [];
  const unit = [];
  const tab = [];
  const sort = [];
  for (let run = 0; run < RUNS; run += 1) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
    const page = await context.newPage();
    page.setDefaultTimeout(120_000);
    await page.goto(`${site.origin}/dashboard.html`);
    await page.waitForFunction(() => '__bench' in window);
    const result = await page.evaluate(async (n) => {
      const b = window.__bench;
      const body = b.chartBody(n);
      const parse = b.parseTime(body);
      const curve = await b.curve(body);
      return { parse, ...curve };
    }, POINTS);
    parseMs.push(result.parse);
    replyMs.push(result.ms);
    ratios.push(result.ms / result.parse);
    perColumn.push(Math.max(...result.points.split(',').map(Number)) / result.columns);
    // The player looks at the curve before clicking: the other unit's chart is drawn meanwhile.
    await page.waitForFunction(() => document.querySelectorAll('[data-curve-unit]').length === 2);
    for (let i = 0; i < 2; i += 1) legend.push(await page.evaluate(() => window.__bench.click('[data-testid=legend-won_ev]')));
    unit.push(await page.evaluate(() => window.__bench.click('[data-testid=results-curve] button[value=bb]')));
    unit.push(await page.evaluate(() => window.__bench.click('[data-testid=results-curve] button[value=money]')));

    await page.evaluate((n) => window.__bench.grid(n), SESSIONS);
    await page.evaluate(() => document.querySelector('[aria-label=Breakdown]').click());
    await page.getByRole('menuitem', { name: 'Sessions' }).waitFor();
    tab.push(await page.evaluate(() => window.__bench.tableClick('[role=menuitem]:nth-child(3)')));
    await page.locator('[data-testid=sort-hands]').waitFor();
    sort.push(await page.evaluate(() => window.__bench.tableClick('[data-testid=sort-hands]')));
    sort.push(await page.evaluate(() => window.__bench.tableClick('[data-testid=sort-hands]')));
    await context.close();
  }
  console.log(`curve of ${POINTS} points: JSON.parse median ${median(parseMs).toFixed(0)} ms, reply to first frame median ${median(replyMs).toFixed(0)} ms`);
  report('reply to first frame ÷ JSON.parse', ratios, AIM.ratio, '×');
  report('points drawn per pixel column per series (largest)', perColumn, AIM.perColumn, '');
  report('legend click to frame', legend, AIM.click);
  report('unit switch to frame', unit, AIM.click);
  report(`Sessions tab from ${SESSIONS} sessions to frame`, tab, AIM.tab);
  report('sort of the Sessions tab to frame', sort, AIM.sort);
} finally {
  await browser.close();
  await site.close();
  await rm(out, { recursive: true, force: true });
}
