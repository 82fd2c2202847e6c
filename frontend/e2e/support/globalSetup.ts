import { existsSync } from 'node:fs';
import { resolve } from 'node:path';
import type { TestProject } from 'vitest/node';
import { launchChromiumServer } from './browser';

declare module 'vitest' {
  export interface ProvidedContext {
    /** Where the one Chromium of the run listens; every file connects to it (suite.ts). */
    chromiumEndpoint: string;
  }
}

// One Chromium serves every file: each file opens its own contexts in it, so they share no storage,
// and a run starts the browser once rather than once per file.
export default async function setup(project: TestProject): Promise<() => Promise<void>> {
  const page = resolve(import.meta.dirname, '../../dist-track-public/track.html');
  if (!existsSync(page)) {
    throw new Error(`The built pages are missing (${page}): run "npm run build" first.`);
  }
  const server = await launchChromiumServer();
  project.provide('chromiumEndpoint', server.wsEndpoint());
  return () => server.close();
}
