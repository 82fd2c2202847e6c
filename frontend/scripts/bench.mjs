// Measures the main page (run "npm run build" first):
//  - the gzipped size of its initial code (the entry script, its preloaded modules and style sheets);
//  - the time from navigation to the first frame of the signed-in main page in Debian's Chromium,
//    as the median of repeated runs, each a cold load (a fresh browser context: no cache, no
//    compiled code kept) that starts with the same stored session, with a stand-in bridge and a
//    local hosted-service stand-in.
// What is timed is the page alone. The stand-in is a real HTTPS server on a free loopback port,
// which Chromium's resolver puts behind every host name: the pages' requests to the address they
// were built with go over the network stack as they would to the service, where intercepting them
// in the driver (a round trip through it per request, and its script in the page) added its own
// time. The page reports its first frame on the console, so the driver runs nothing in the page
// while it loads.
// Usage: node scripts/bench.mjs [--runs 15] [--dist DIR]   (DIR: another build to measure, for comparisons)
import {
  fileSize,
  initialFiles,
  launchChromium,
  median,
  option,
  resolveToStandIn,
  selfSignedCertificate,
  serve,
  signedInStorage,
  VIEWPORT,
} from './benchSupport.mjs';
import { startFakeHostedService } from './fake-hosted-service.mjs';

const AIM_KB = 300;
const AIM_MS = 500;
const RUNS = Number(option('--runs') ?? 15);

async function bundleSize() {
  return Promise.all((await initialFiles()).map(fileSize));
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
    requestAnimationFrame(() => requestAnimationFrame((t) => console.log(\`first-frame \${t}\`)));
  }).observe(document, { childList: true, subtree: true });
})();`;

const FIRST_FRAME = /^first-frame (\d+(?:\.\d+)?)$/;

async function firstFrameTimes() {
  const service = await startFakeHostedService({ tls: await selfSignedCertificate() });
  const site = await serve();
  const browser = await launchChromium(resolveToStandIn(service));
  try {
    // Sign in once; every measured run starts with that stored session, as the program does.
    const storage = await signedInStorage(browser, site.origin, BRIDGE);

    const times = [];
    for (let run = 0; run < RUNS; run += 1) {
      const context = await browser.newContext({ viewport: VIEWPORT, storageState: storage });
      await context.addInitScript({ content: BRIDGE });
      const measured = await context.newPage();
      const reported = measured.waitForEvent('console', { predicate: (message) => FIRST_FRAME.test(message.text()), timeout: 30_000 });
      await measured.goto(`${site.origin}/track.html`, { waitUntil: 'commit' });
      times.push(Number(FIRST_FRAME.exec((await reported).text())[1]));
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
console.log(
  `  total ${totalKb.toFixed(1)} KB gz (JS ${(js / 1024).toFixed(1)}, CSS ${(css / 1024).toFixed(1)}); aim < ${AIM_KB} KB: ${totalKb < AIM_KB ? 'met' : 'NOT met'}`,
);

const times = await firstFrameTimes();
const med = median(times);
console.log(`Navigation to first frame of the signed-in main page, ${times.length} runs in Chromium:`);
console.log(
  `  median ${med.toFixed(0)} ms (min ${Math.min(...times).toFixed(0)}, max ${Math.max(...times).toFixed(0)}); aim < ${AIM_MS} ms: ${med < AIM_MS ? 'met' : 'NOT met'}`,
);
