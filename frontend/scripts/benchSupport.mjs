// What the page benchmarks share: the built pages' sizes, serving them on loopback, Debian's
// Chromium, the hosted-service stand-in behind the pages' requests, and a stored session.
import { execFileSync } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { createServer } from 'node:http';
import { extname, join, normalize, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { chromium } from 'playwright-core';

export const option = (name) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : undefined;
};

export const DIST = resolve(option('--dist') ?? resolve(import.meta.dirname, '../dist-track-public'));

export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

/** One built file's size, raw and gzipped (-9). */
export async function fileSize(file) {
  const bytes = await readFile(join(DIST, file));
  return { file, raw: bytes.length, gz: gzipSync(bytes, { level: 9 }).length };
}

/** The main page's initial code: the entry script, its preloaded modules and style sheets. */
export async function initialFiles() {
  const html = await readFile(join(DIST, 'track.html'), 'utf8');
  return [...html.matchAll(/(?:src|href)="(\/assets\/[^"]+\.(?:js|css))"/g)].map((m) => m[1]);
}

/** A chunk and every chunk it imports statically, as built paths ("/assets/…"). */
export async function chunkClosure(file, seen = new Set()) {
  if (seen.has(file)) return seen;
  seen.add(file);
  const text = await readFile(join(DIST, file), 'utf8');
  for (const [, name] of text.matchAll(/(?:^|[;}])\s*import\s*(?:[\w${},\s*]+from\s*)?["']\.\/([^"']+\.js)["']/g)) {
    await chunkClosure(`/assets/${name}`, seen);
  }
  return seen;
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff': 'font/woff', '.woff2': 'font/woff2' };

/** Serves the built pages (or another built folder) on 127.0.0.1. */
export async function serve(root = DIST) {
  // Every failure, an address that does not decode included, is answered.
  const server = createServer((request, response) => void answer(request, response));
  async function answer(request, response) {
    const path = request.url ?? '';
    try {
      const file = normalize(join(root, decodeURIComponent(new URL(path, 'http://x').pathname)));
      if (!file.startsWith(root)) throw new Error('outside');
      const body = await readFile(file);
      response.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(500, { 'content-type': 'text/plain' });
      response.end(`asset not found: ${path}`);
    }
  }
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { origin: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((done) => server.close(done)) };
}

export function launchChromium(extraArgs = []) {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run', ...extraArgs],
  });
}

/** A throwaway self-signed key and certificate (Debian's openssl), for a stand-in that speaks TLS. */
export async function selfSignedCertificate() {
  const folder = await mkdtemp(join(tmpdir(), 'selvanite-bench-'));
  try {
    const [key, cert] = [join(folder, 'key.pem'), join(folder, 'cert.pem')];
    execFileSync(
      'openssl',
      [
        'req',
        '-x509',
        '-newkey',
        'ec',
        '-pkeyopt',
        'ec_paramgen_curve:prime256v1',
        '-nodes',
        '-days',
        '1',
        '-subj',
        '/CN=stand-in',
        '-keyout',
        key,
        '-out',
        cert,
      ],
      {
        stdio: 'ignore',
      },
    );
    return { key: await readFile(key), cert: await readFile(cert) };
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}

/**
 * Chromium's arguments that send every host name to a stand-in on loopback, so the pages reach it
 * at the address they were built with (https) as a real service: over the network stack, without
 * the driver stepping into each request. The pages' own server is reached by its address.
 */
export const resolveToStandIn = (service) => [`--host-resolver-rules=MAP * 127.0.0.1:${service.port}, EXCLUDE 127.0.0.1`, '--ignore-certificate-errors'];

/** Sends the pages' requests for the hosted service to the stand-in. */
export function routeToStandIn(context, service) {
  return context.route(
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
}

export const VIEWPORT = { width: 1280, height: 860 };

/**
 * Signs in once by password with the given bridge; the stored session, for contexts that start
 * signed in. `reachStandIn` points a new context at the stand-in, where the browser does not.
 */
export async function signedInStorage(browser, origin, bridge, reachStandIn = async () => {}) {
  const first = await browser.newContext({ viewport: VIEWPORT });
  await first.addInitScript({ content: bridge });
  await reachStandIn(first);
  const page = await first.newPage();
  await page.goto(`${origin}/track.html`);
  await page.locator('#login-email').fill('player@example.org');
  await page.locator('#login-password').fill('correct-horse');
  await page.locator('#login-submit').click();
  await page.locator('[data-testid=main-app]').waitFor();
  const storage = await first.storageState();
  await first.close();
  return storage;
}
