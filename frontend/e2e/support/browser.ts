// Debian's Chromium driven by playwright-core; the shell's bridge is replaced by the fake one,
// installed before any page script runs.
import { resolve } from 'node:path';
import { chromium, type Browser, type BrowserContext, type BrowserContextOptions, type Page } from 'playwright-core';
import { installFakeBridge, type FakeAnswer, type FakeBridge, type FakeCall, type FakeScript } from '../../src/lib/testing/fakeBridge';

export const DIST = resolve(import.meta.dirname, '../../dist-track-public');

export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

export function launchChromium(): Promise<Browser> {
  return chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
}

export interface OpenedPage {
  context: BrowserContext;
  page: Page;
  /** Console errors and uncaught page errors seen so far. */
  problems: string[];
}

export async function newPageWithFakeBridge(
  browser: Browser,
  script: FakeScript,
  viewport = { width: 1280, height: 860 },
  storageState?: Awaited<ReturnType<BrowserContext['storageState']>>,
  options: BrowserContextOptions = {},
): Promise<OpenedPage> {
  // The locale the texts of the tests are written in, whatever the machine's.
  const context = await browser.newContext({ viewport, locale: 'en-US', ...(storageState ? { storageState } : {}), ...options });
  await context.addInitScript({ content: `(${installFakeBridge.toString()})(window, ${JSON.stringify(script)});` });
  const page = await context.newPage();
  const problems: string[] = [];
  page.on('pageerror', (error) => problems.push(`pageerror: ${error.message}`));
  page.on('console', (message) => {
    // A failed load is reported below with its address.
    if (message.type() === 'error' && !message.text().startsWith('Failed to load resource')) {
      problems.push(`console: ${message.text()}`);
    }
  });
  page.on('response', (response) => {
    // Chromium asks for a favicon on its own; the program's webview does not.
    if (response.status() >= 400 && !response.url().endsWith('/favicon.ico')) {
      problems.push(`http ${response.status()}: ${response.url()}`);
    }
  });
  return { context, page, problems };
}

type FakeWindow = Window & { __SELVANITE_FAKE__: FakeBridge };

export function fakeCalls(page: Page): Promise<FakeCall[]> {
  return page.evaluate(() => (window as unknown as FakeWindow).__SELVANITE_FAKE__.calls);
}

export function emitEvent(page: Page, event: string, payload?: unknown): Promise<void> {
  return page.evaluate(([e, p]) => (window as unknown as FakeWindow).__SELVANITE_FAKE__.emit(e as string, p), [event, payload]);
}

/** Gives the fake bridge's answers held under this name. */
export function releaseAnswers(page: Page, name: string): Promise<void> {
  return page.evaluate((n) => (window as unknown as FakeWindow).__SELVANITE_FAKE__.release(n), name);
}

/** Replaces the fake bridge's answers to one command, from the next call on. */
export function answerWith(page: Page, name: string, answer: FakeAnswer | FakeAnswer[]): Promise<void> {
  return page.evaluate(([n, a]) => (window as unknown as FakeWindow).__SELVANITE_FAKE__.answer(n, a), [name, answer] as const);
}
