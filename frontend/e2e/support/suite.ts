// The shared setting of a file of browser tests, made and ended by vitest's hooks.
import type { Browser } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';
import { startFakeHostedService, type FakeHostedService } from '../../scripts/fake-hosted-service.mjs';
import { DIST, launchChromium, type OpenedPage } from './browser';
import { serveDirectory, type Served } from './staticServer';

/** One browser and the built pages served on loopback, for every test of the file. */
export interface BuiltPages {
  browser: Browser;
  served: Served;
}

/** Besides: a fresh hosted-service stand-in for each test, and the page it opened, closed after it. */
export interface SignInSuite extends BuiltPages {
  service: FakeHostedService;
  opened: OpenedPage | null;
}

export function useBuiltPages(): BuiltPages {
  const suite = {} as BuiltPages;
  beforeAll(async () => {
    suite.browser = await launchChromium();
    suite.served = await serveDirectory(DIST);
  });
  afterAll(async () => {
    await suite.browser?.close();
    await suite.served?.close();
  });
  return suite;
}

export function useSignInSuite(): SignInSuite {
  const suite = useBuiltPages() as SignInSuite;
  suite.opened = null;
  beforeEach(async () => {
    suite.service = await startFakeHostedService();
  });
  afterEach(async () => {
    await suite.opened?.context.close();
    suite.opened = null;
    await suite.service.close();
  });
  return suite;
}
