import { resolve } from 'node:path';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

const root = import.meta.dirname;

export default defineConfig({
  plugins: [react()],
  // Pages are served from the root of the shell's own origin, so asset URLs are absolute.
  base: '/',
  build: {
    outDir: 'dist-track-public',
    emptyOutDir: true,
    assetsDir: 'assets',
    target: 'es2022',
    // Everything travels inside the program: no inlined fonts, no source maps.
    assetsInlineLimit: 0,
    sourcemap: false,
    rollupOptions: {
      input: {
        track: resolve(root, 'track.html'),
        hud: resolve(root, 'hud.html'),
        opponent: resolve(root, 'opponent.html'),
      },
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
        // The transport is its own module so the main and opponent pages preload it before anything renders.
        manualChunks(id) {
          if (id.includes('/src/lib/apiTransport')) return 'apiTransport';
          // The bridge stands alone, or it would join the transport's chunk and drag it into the overlay.
          if (id.includes('/src/lib/bridge')) return 'bridge';
          return undefined;
        },
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['src/testing/setup.ts'],
    restoreMocks: true,
    testTimeout: 20_000,
  },
});
