import '@testing-library/jest-dom/vitest';
import { cleanup, configure } from '@testing-library/react';
import { afterEach } from 'vitest';

// jsdom's Blob has no arrayBuffer(), which every browser has: read it as a browser would.
if (typeof Blob !== 'undefined' && !Blob.prototype.arrayBuffer) {
  Blob.prototype.arrayBuffer = function arrayBuffer(this: Blob) {
    return new Promise<ArrayBuffer>((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result as ArrayBuffer);
      reader.onerror = () => reject(reader.error ?? new Error('the blob could not be read'));
      reader.readAsArrayBuffer(this);
    });
  };
}

// A loaded machine renders slowly; waiting longer costs nothing when things are quick.
configure({ asyncUtilTimeout: 5000 });

afterEach(() => {
  // Tests of pure modules may run in Node's own environment, without a page.
  if (typeof window === 'undefined') return;
  cleanup();
  delete window.__SELVANITE__;
  localStorage.clear();
});
