// How many signed-in frames are mounted; the window-gate bar shows while there are none.
import { useSyncExternalStore } from 'react';

let count = 0;
const listeners = new Set<() => void>();

function tell(): void {
  for (const listener of [...listeners]) listener();
}

export const frameCount = {
  raise(): void {
    count += 1;
    tell();
  },
  lower(): void {
    count = Math.max(0, count - 1);
    tell();
  },
  get value(): number {
    return count;
  },
  subscribe: (listener: () => void): (() => void) => {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
};

export const useFrameCount = () => useSyncExternalStore(frameCount.subscribe, () => count);
