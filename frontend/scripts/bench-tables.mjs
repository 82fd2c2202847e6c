// Measures the Tables page (run "npm run build" first):
//  - its code: the page's own share (the chunks only it needs) and the main page's code with it
//    (the initial code, the signed-in frame and the page), gzipped;
//  - the main thread's work for one poll with 2 monitors and 24 tables in Debian's Chromium: the
//    median over polls of the CPU time of the page's main thread from one poll to the next (the
//    kernel's count, which a machine busy with other work does not inflate as it does wall time),
//    when every answer changes the view and when none does; beside it, what the thread costs with
//    the page left and what waking it costs;
//  - the heap's growth over minutes of polling (each answer a new view), after a garbage
//    collection at both ends.
// Usage: node scripts/bench-tables.mjs [--polls 120] [--minutes 10]
import {
  chunkClosure,
  DIST,
  fileSize,
  initialFiles,
  launchChromium,
  median,
  option,
  routeToStandIn,
  serve,
  signedInStorage,
  VIEWPORT,
} from './benchSupport.mjs';
import { readdir, readFile } from 'node:fs/promises';
import { startFakeHostedService } from './fake-hosted-service.mjs';

const POLLS = Number(option('--polls') ?? 120);
const MINUTES = Number(option('--minutes') ?? 10);
const AIM_POLL_MS = 4;
const AIM_HEAP_MB = 1;
const AIM_SHARE_KB = 25;
const AIM_TOTAL_KB = 300;
const POLL_MS = 500;

// The shell's stand-in: the frame's commands answered at once, and a program with two monitors
// and 24 tables, two to a cell. In "change" mode every view differs from the one before (the table
// that waits on the player moves on, one table moves by a pixel); in "steady" mode none does.
const BRIDGE = `(() => {
  const screens = [{ key: 'DP-1', rect: [0, 0, 1920, 1080], primary: true }, { key: 'HDMI-1', rect: [-1920, 0, 1920, 1080], primary: false }];
  const cellsOf = ([x, y]) => Array.from({ length: 6 }, (_, i) => [x + (i % 3) * 640, y + Math.floor(i / 3) * 540, 640, 540]);
  const cells = screens.flatMap((s) => cellsOf(s.rect));
  let asked = 0;
  const view = () => {
    const change = window.__benchMode !== 'steady';
    const n = change ? asked : 0;
    return {
      grid: { auto: true, cells: { 'DP-1': 6, 'HDMI-1': 6, 'DP-9': 4 }, hover: false, pop: true },
      screens: screens.map((s) => ({ cells: cellsOf(s.rect), key: s.key, primary: s.primary, rect: s.rect })),
      tables: Array.from({ length: 24 }, (_, i) => {
        const [x, y, w, h] = cells[i % 12];
        return {
          playing: i % 5 === 0 ? false : true,
          rect: [x + (i === n % 24 ? 1 : 0), y + 35, w, h - 70],
          title: 'Winamax Table ' + (i + 1) + ' - NL50 6-max',
          turn: change && i === (n * 7) % 24,
        };
      }),
    };
  };
  const rows = ['mark', 'next_slot', 'prev_slot', 'next_free', 'prev_free', 'next_table', 'prev_table', 'next_in_stack', 'prev_in_stack', 'urgent', 'place', 'hud', 'fold', 'call', 'raise', 'size_1', 'size_2', 'size_3', 'size_4', 'size_5', 'size_6', 'size_7', 'size_8']
    .map((action, i) => ({ action, key: i < 12 ? 'F' + (i + 1) : '', default: i < 12 ? 'F' + (i + 1) : '', error: null }));
  const answers = {
    'plugin:app|version': '0.1.3', 'plugin:deep-link|get_current': null, 'plugin:window|is_maximized': false,
    site: 'https://api.example', update_pending: null, hotkeys: rows,
    status: { api: '', signed_in: true, folders: [], synced_ago_s: 30, busy: false, error: null, marks_today: 0, marks_pending: 0, uploads: 0 },
    api_fetch: { status: 200, content_type: 'application/json', body: '[]' },
  };
  // The replies as they cross the bridge, as text, made beforehand so that the stand-in costs
  // next to nothing: the steady one, and 24 that follow one another.
  const texts = [];
  window.__benchMode = 'steady';
  texts.push(JSON.stringify(view()));
  window.__benchMode = 'change';
  for (asked = 0; asked < 24; asked += 1) texts.push(JSON.stringify(view()));
  asked = 0;
  window.__SELVANITE__ = {
    invoke: (name) => {
      if (name === 'tables_view') {
        performance.mark('poll');
        asked += 1;
        return Promise.resolve(JSON.parse(window.__benchMode === 'steady' ? texts[0] : texts[1 + (asked % 24)]));
      }
      return Promise.resolve(name in answers ? answers[name] : null);
    },
    listen: () => Promise.resolve(() => {}),
    invokeRaw: () => Promise.resolve({ status: 200, content_type: 'application/json', body: '{}' }),
  };
})();`;

const kb = (bytes) => bytes / 1024;
const sum = (sizes) => sizes.reduce((total, s) => total + s.gz, 0);

async function codeSizes() {
  const assets = await readdir(`${DIST}/assets`);
  const named = (prefix) => {
    const file = assets.find((f) => f.startsWith(prefix) && f.endsWith('.js'));
    if (!file) throw new Error(`no ${prefix} chunk in ${DIST}`);
    return `/assets/${file}`;
  };
  const initial = new Set();
  for (const file of await initialFiles()) await chunkClosure(file, initial);
  const frame = await chunkClosure(named('MainApp-'), new Set());
  const page = await chunkClosure(named('TablesPage-'), new Set());
  // The page's workers, which it starts by their address, are its code too.
  for (const file of [...page]) {
    const text = await readFile(`${DIST}${file}`, 'utf8');
    for (const [, worker] of text.matchAll(/new Worker\(new URL\("(\/assets\/[^"]+\.js)"/g)) page.add(worker);
  }
  const own = [...page].filter((f) => !initial.has(f) && !frame.has(f));
  const all = new Set([...initial, ...frame, ...page]);
  return { own: await Promise.all(own.map(fileSize)), all: await Promise.all([...all].map(fileSize)) };
}

async function readTrace(cdp) {
  const done = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.end');
  const { stream } = await done;
  let text = '';
  for (;;) {
    const chunk = await cdp.send('IO.read', { handle: stream, size: 1 << 20 });
    text += chunk.base64Encoded ? Buffer.from(chunk.data, 'base64').toString() : chunk.data;
    if (chunk.eof) break;
  }
  await cdp.send('IO.close', { handle: stream });
  const parsed = JSON.parse(text);
  return Array.isArray(parsed) ? parsed : parsed.traceEvents;
}

// The page's main thread, as the system knows it: the thread that marks the polls, found in a short
// trace (its ids are the system's process and thread ids).
async function pageMainThread(cdp, page) {
  await cdp.send('Tracing.start', { transferMode: 'ReturnAsStream', traceConfig: { includedCategories: ['blink.user_timing'] } });
  await page.waitForTimeout(3 * POLL_MS);
  const mark = (await readTrace(cdp)).find((e) => e.name === 'poll');
  if (!mark) throw new Error('no poll in the trace');
  return `/proc/${mark.pid}/task/${mark.tid}/schedstat`;
}

// The threads' CPU time so far, in milliseconds (the kernel's count, in nanoseconds).
const cpuMs = async (schedstats) => {
  let total = 0;
  for (const file of schedstats) total += Number((await readFile(file, 'utf8').catch(() => '0')).split(' ')[0]) / 1e6;
  return total;
};

// The page's workers (the map's drawing thread), beside its main thread in the same process.
async function workerThreads(schedstat) {
  const tasks = schedstat.slice(0, schedstat.lastIndexOf('/task/') + '/task'.length);
  const found = [];
  for (const tid of await readdir(tasks)) {
    const name = await readFile(`${tasks}/${tid}/comm`, 'utf8').catch(() => '');
    if (name.startsWith('DedicatedWorker')) found.push(`${tasks}/${tid}/schedstat`);
  }
  return found;
}

// The CPU time each group of threads spends per poll: read every 500 ms, without any tracing
// running (which costs the thread time of its own); each window holds one poll.
async function workPerPoll(page, ...groups) {
  const work = groups.map(() => []);
  let last = await Promise.all(groups.map(cpuMs));
  for (let i = 0; i < POLLS; i += 1) {
    await page.waitForTimeout(POLL_MS);
    const now = await Promise.all(groups.map(cpuMs));
    now.forEach((ms, g) => work[g].push(ms - last[g]));
    last = now;
  }
  return work;
}

// The page shows the Tables page once its drawing thread has drawn the 24 tables.
const drawn = (page) => page.getByRole('img', { name: '24 open tables' }).waitFor();

async function measure() {
  const service = await startFakeHostedService();
  const site = await serve();
  const browser = await launchChromium();
  try {
    const storage = await signedInStorage(browser, site.origin, BRIDGE, (context) => routeToStandIn(context, service));
    const context = await browser.newContext({ viewport: VIEWPORT, storageState: storage });
    await context.addInitScript({ content: BRIDGE });
    await routeToStandIn(context, service);
    const page = await context.newPage();
    await page.goto(`${site.origin}/track.html`);
    await page.locator('[data-testid=main-app]').waitFor();
    await page.getByRole('button', { name: 'Tables', exact: true }).click();
    await drawn(page);
    const cdp = await context.newCDPSession(page);
    const main = [await pageMainThread(cdp, page)];
    const workers = await workerThreads(main[0]);

    const perPoll = {};
    const drawing = {};
    for (const mode of ['change', 'steady']) {
      await page.evaluate((m) => (window.__benchMode = m), mode);
      await page.waitForTimeout(3 * POLL_MS);
      [perPoll[mode], drawing[mode]] = await workPerPoll(page, main, workers);
    }
    // The same windows with the Tables page left (no polls): what the thread costs anyway; and
    // with a timer that does nothing in the page's place: what waking the thread costs.
    await page.getByRole('button', { name: 'Database', exact: true }).click();
    await page.waitForTimeout(3 * POLL_MS);
    const [idle] = await workPerPoll(page, main);
    await page.evaluate((ms) => (window.__emptyTimer = setInterval(() => undefined, ms)), POLL_MS);
    await page.waitForTimeout(3 * POLL_MS);
    const [wake] = await workPerPoll(page, main);
    await page.evaluate(() => clearInterval(window.__emptyTimer));
    await page.getByRole('button', { name: 'Tables', exact: true }).click();
    await drawn(page);

    await page.evaluate(() => (window.__benchMode = 'change'));
    const heap = async () => {
      await cdp.send('HeapProfiler.collectGarbage');
      return (await cdp.send('Runtime.getHeapUsage')).usedSize;
    };
    await page.waitForTimeout(10_000);
    const before = await heap();
    await page.waitForTimeout(MINUTES * 60_000);
    const after = await heap();
    const polled = await page.evaluate(() => performance.getEntriesByName('poll').length);
    await context.close();
    return { perPoll, drawing, workers: workers.length, idle, wake, before, after, polled };
  } finally {
    await browser.close();
    await site.close();
    await service.close();
  }
}

const code = await codeSizes();
console.log('Tables page code (gzip -9):');
for (const s of code.own) console.log(`  ${s.file.padEnd(44)} ${kb(s.raw).toFixed(1).padStart(8)} KB  ${kb(s.gz).toFixed(1).padStart(7)} KB gz`);
const ownKb = kb(sum(code.own));
const totalKb = kb(sum(code.all));
console.log(`  the page's own share ${ownKb.toFixed(1)} KB gz; aim <= ${AIM_SHARE_KB} KB: ${ownKb <= AIM_SHARE_KB ? 'met' : 'NOT met'}`);
console.log(`  the main page's code with the page ${totalKb.toFixed(1)} KB gz; aim <= ${AIM_TOTAL_KB} KB: ${totalKb <= AIM_TOTAL_KB ? 'met' : 'NOT met'}`);

const { perPoll, drawing, workers, idle, wake, before, after, polled } = await measure();
console.log(`Main-thread work per poll, 2 monitors and 24 tables, ${POLLS} polls each in Chromium:`);
for (const [mode, work] of Object.entries(perPoll)) {
  const med = median(work);
  const label = mode === 'change' ? 'every view changes' : 'no view changes';
  console.log(
    `  ${label.padEnd(20)} median ${med.toFixed(2)} ms CPU (max ${Math.max(...work).toFixed(2)}); aim <= ${AIM_POLL_MS} ms: ${med <= AIM_POLL_MS ? 'met' : 'NOT met'}`,
  );
  console.log(`  ${''.padEnd(20)} the map's drawing thread (${workers} found): median ${median(drawing[mode]).toFixed(2)} ms CPU`);
}
console.log(`  the same windows with the page left (no polls): median ${median(idle).toFixed(2)} ms CPU`);
console.log(`  the same windows with an empty 500 ms timer instead: median ${median(wake).toFixed(2)} ms CPU (waking the thread)`);
const growthMb = (after - before) / (1024 * 1024);
console.log(
  `Heap after ${MINUTES} min of polling (${polled} polls): ${(before / 1048576).toFixed(2)} MB -> ${(after / 1048576).toFixed(2)} MB, growth ${growthMb.toFixed(2)} MB; aim <= ${AIM_HEAP_MB} MB: ${growthMb <= AIM_HEAP_MB ? 'met' : 'NOT met'}`,
);
