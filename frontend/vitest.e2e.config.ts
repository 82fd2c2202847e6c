import { defineConfig } from 'vitest/config';

// Real pages in Debian's Chromium, against the built files in dist-track-public.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['e2e/**/*.e2e.ts'],
    globalSetup: ['e2e/support/globalSetup.ts'],
    // A test of many steps took 15 s on two idle cores and over 30 s with the other lanes beside it.
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // Each file starts its own Chromium and serves on ports of its own, so files run side by side;
    // the browsers mostly wait, and three at once halve the run.
    fileParallelism: true,
    maxWorkers: 3,
    // A loaded machine draws slowly: polls wait as long as a step may take, not a fixed second.
    expect: { poll: { timeout: 10_000 } },
  },
});
