import { readdirSync, readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import react from '@vitejs/plugin-react';
import { build, type BuildEnvironmentOptions, type InlineConfig, type Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

const root = import.meta.dirname;

// The unit test files, relative to this folder: those that replace a module (mocking) or the others.
function testFiles(mocking: boolean): string[] {
  return readdirSync(resolve(root, 'src'), { recursive: true, encoding: 'utf8' })
    .filter((file) => /\.test\.tsx?$/.test(file))
    .filter((file) => /\bvi\.(do)?mock\(/.test(readFileSync(resolve(root, 'src', file), 'utf8')) === mocking)
    .map((file) => `src/${file}`);
}

// Every page's files land in one folder under the same names, whichever build writes them.
const output = {
  entryFileNames: 'assets/[name]-[hash].js',
  chunkFileNames: 'assets/[name]-[hash].js',
  assetFileNames: 'assets/[name]-[hash][extname]',
};

const shared: BuildEnvironmentOptions = {
  assetsDir: 'assets',
  target: 'es2022',
  // Everything travels inside the program: no inlined fonts, no source maps.
  assetsInlineLimit: 0,
  sourcemap: false,
};

// The overlay page opens once per table, each in a fresh web process, and uses nothing of React
// beyond components and hooks: it is built on its own against Preact's React layer, a tenth of
// React's code to fetch, parse and run before the first panel. The names are replaced for this
// build alone; the other pages, the unit tests and the type check stay on React.
const REACT_ON_PREACT = [
  { find: /^react-dom\/client$/, replacement: 'preact/compat/client' },
  { find: /^react-dom$/, replacement: 'preact/compat' },
  { find: /^react\/jsx-(dev-)?runtime$/, replacement: 'preact/compat/jsx-runtime' },
  { find: /^react$/, replacement: 'preact/compat' },
];

function overlayConfig(outDir: string, mode: string, logLevel: InlineConfig['logLevel']): InlineConfig {
  return {
    configFile: false,
    root,
    base: '/',
    mode,
    logLevel,
    plugins: [react()],
    resolve: { alias: REACT_ON_PREACT },
    build: {
      ...shared,
      outDir,
      // Written after the other pages, into their folder.
      emptyOutDir: false,
      // One script: the window's first drawing waits for no further module.
      rollupOptions: { input: { hud: resolve(root, 'hud.html') }, output },
    },
  };
}

/** Builds the overlay page once the other pages are written, into the same folder. */
function overlayBuild(): Plugin {
  let settings: Parameters<typeof overlayConfig> = ['', 'production', undefined];
  return {
    name: 'selvanite-overlay-page',
    apply: 'build',
    configResolved(config) {
      settings = [resolve(config.root, config.build.outDir), config.mode, config.logLevel];
    },
    async closeBundle(error?: Error) {
      if (error) return;
      await build(overlayConfig(...settings));
    },
  };
}

export default defineConfig({
  plugins: [react(), overlayBuild()],
  // Pages are served from the root of the shell's own origin, so asset URLs are absolute.
  base: '/',
  build: {
    ...shared,
    outDir: 'dist-track-public',
    emptyOutDir: true,
    rollupOptions: {
      input: {
        track: resolve(root, 'track.html'),
        opponent: resolve(root, 'opponent.html'),
      },
      output: {
        ...output,
        // The transport is its own module so the main and opponent pages preload it before anything renders.
        manualChunks(id) {
          if (id.includes('/src/lib/apiTransport')) return 'apiTransport';
          return undefined;
        },
      },
    },
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['src/testing/setup.ts'],
    restoreMocks: true,
    testTimeout: 20_000,
    // Most test files share their worker's modules and page: loading React, MUI and a fresh page for
    // each file was most of the run. A file that replaces a module (vi.mock) runs on its own, where
    // the replacement reaches every module that imports it.
    projects: [
      { extends: true, test: { name: 'shared', include: testFiles(false), isolate: false } },
      { extends: true, test: { name: 'own', include: testFiles(true) } },
    ],
  },
});
