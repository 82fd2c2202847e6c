// Measures the overlay page (run "npm run build" first):
//  - the gzipped size of hud.html's code (its entry and every chunk that entry imports) against
//    track.html's (aim: at most 40 %);
//  - in Debian's Chromium, 12 overlays each given a payload every 2 s (6 seats, the Advanced rows,
//    200 marked hands): the time from the "hud" event to the hud_panels call that follows it, as
//    the 95th percentile over every payload (aim: at most 4 ms). As in the program, each page's
//    hud_data is answered with its table's payload, so every "hud" event changes a drawn overlay
//    (the first drawing is the first-paint benchmark's, in the real program); the fonts are in
//    before the first event, and a payload reaches the page as JSON text. The first minute of
//    payloads is measured apart, as in the program's benchmark.
// Usage: node scripts/bench-hud.mjs [--rounds 20] [--warm 30]
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { chunkClosure, DIST, fileSize, launchChromium, option, serve } from './benchSupport.mjs';

const ROUNDS = Number(option('--rounds') ?? 20);
const OVERLAYS = 12;
const WARM_ROUNDS = Number(option('--warm') ?? 30);

async function codeSize(page) {
  const html = await readFile(join(DIST, page), 'utf8');
  const entries = [...html.matchAll(/src="(\/assets\/[^"]+\.js)"/g)].map((m) => m[1]);
  const files = new Set();
  for (const entry of entries) await chunkClosure(entry, files);
  const sizes = await Promise.all([...files].map(fileSize));
  return sizes.reduce((sum, s) => sum + s.gz, 0);
}

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
};

const ADVANCED = [
  ['vpip', 'pfr', 'threeb_pct', 'fourbet_pct', 'hands'],
  ['fold_to_3bet_pct', 'squeeze_pct', 'cbet_pct', 'flop_fold_pct'],
  ['af', 'wtsd', 'wsd', 'stack'],
];

function payload(round) {
  const stats = Object.fromEntries(ADVANCED.flat().map((cell, i) => [cell, [10 + ((i * 7 + round) % 50), i + 3, 100]]));
  return {
    table: {
      site: 'winamax',
      max_seats: 6,
      hud: 'default',
      hand: String(1000 + round),
      hands: Array.from({ length: 5 }, (_, i) => ({ id: String(1000 + round - i), cards: ['Ah', 'Kd'], pot_bb: 4.5 + i })),
      seats: Array.from({ length: 6 }, (_, place) => ({
        seat: `s${place}`,
        place,
        name: `Player ${place}`,
        opp: `p${place}`,
        hero: place === 0,
        cards: place === 0 ? ['As', 'Ad'] : [],
        hands: 300 + round,
        stack_bb: 100,
        stats,
        sides: { vpip: 1, pfr: -1 },
      })),
    },
    layout: {},
    huds: [{ id: 'default', name: 'Default', format: '', card_game: '', table_size: '', rows: ADVANCED, stats: [] }],
    marked: Array.from({ length: 200 }, (_, i) => String(i)),
    cards_at: null,
    active: false,
    spill: 0.25,
  };
}

// Times every hud_panels call in the page's clock, and every "hud" event as it is handed over;
// hud_data is answered with the payload before the first round's.
const BRIDGE = `(() => {
  const listeners = {};
  window.__times = { events: [], panels: [] };
  window.__SELVANITE__ = {
    label: 'hud-0000000000000001',
    invoke: (name) => {
      if (name === 'hud_panels') window.__times.panels.push(performance.now());
      return Promise.resolve(name === 'hud_data' ? ${JSON.stringify(payload(-1))} : null);
    },
    listen: (event, callback) => {
      (listeners[event] ??= []).push(callback);
      return Promise.resolve(() => {});
    },
    invokeRaw: () => Promise.resolve(null),
  };
  // As in the program, the payload comes as JSON text that the bridge reads once.
  window.__emit = (event, text) => {
    window.__times.events.push(performance.now());
    const payload = JSON.parse(text);
    for (const callback of listeners[event] ?? []) callback(payload);
  };
})();`;

async function eventToPanels() {
  const site = await serve();
  const browser = await launchChromium();
  try {
    const pages = [];
    for (let i = 0; i < OVERLAYS; i += 1) {
      const context = await browser.newContext({ viewport: { width: 900, height: 600 } });
      await context.addInitScript({ content: BRIDGE });
      const page = await context.newPage();
      await page.goto(`${site.origin}/hud.html`);
      await page.waitForFunction(() => document.querySelectorAll('.hud-panel').length > 0 && document.fonts.status === 'loaded');
      pages.push(page);
    }
    const delays = [];
    const first = [];
    // The first rounds, kept apart, run the pages' code before it is compiled: the aim is what a
    // payload costs in a session under way.
    for (let round = 0; round < WARM_ROUNDS + ROUNDS; round += 1) {
      for (const page of pages) {
        const delay = await page.evaluate(
          async (data) => {
            const before = window.__times.panels.length;
            window.__emit('hud', data);
            const sent = window.__times.events.at(-1);
            while (window.__times.panels.length === before) await new Promise((r) => setTimeout(r, 0));
            return window.__times.panels[before] - sent;
          },
          JSON.stringify(payload(round)),
        );
        (round >= WARM_ROUNDS ? delays : first).push(delay);
        // Each overlay gets its payload every 2 s, the twelve spread over those 2 s as their
        // tables' hands are.
        await new Promise((r) => setTimeout(r, 2000 / OVERLAYS));
      }
    }
    return { delays, first };
  } finally {
    await browser.close();
    await site.close();
  }
}

const hud = await codeSize('hud.html');
const track = await codeSize('track.html');
console.log(
  `hud.html code: ${(hud / 1024).toFixed(1)} KiB gzipped, ${((hud / track) * 100).toFixed(1)} % of track.html's ${(track / 1024).toFixed(1)} KiB (aim: at most 40 %)`,
);
const { delays, first } = await eventToPanels();
console.log(
  `"hud" → hud_panels over ${delays.length} payloads to ${OVERLAYS} overlays: p95 ${percentile(delays, 95).toFixed(2)} ms, median ${percentile(delays, 50).toFixed(2)} ms (aim: p95 at most 4 ms)`,
);
console.log(
  `  the ${WARM_ROUNDS} rounds before them (the pages' code not yet compiled): p95 ${percentile(first, 95).toFixed(2)} ms, median ${percentile(first, 50).toFixed(2)} ms`,
);
