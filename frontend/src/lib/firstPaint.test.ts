import { afterEach, describe, expect, it, vi } from 'vitest';

// Each case takes a fresh copy of the module: whether the first frame was drawn is the module's own.
async function freshFirstPaint() {
  vi.resetModules();
  return import('./firstPaint');
}

describe('afterFirstPaint', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  // A window that draws no frame: the animation callback never comes.
  it.each([
    { name: 'a window hidden from the start', hiddenAtFirst: true, hideLater: false },
    { name: 'a window hidden before its first frame', hiddenAtFirst: false, hideLater: true },
  ])('runs what waits in $name', async ({ hiddenAtFirst, hideLater }) => {
    vi.useFakeTimers();
    vi.stubGlobal('requestAnimationFrame', () => 0);
    const visibility = vi.spyOn(document, 'visibilityState', 'get').mockReturnValue(hiddenAtFirst ? 'hidden' : 'visible');
    const { afterFirstPaint } = await freshFirstPaint();
    const run = vi.fn();
    afterFirstPaint(run);
    if (hideLater) {
      vi.runAllTimers();
      expect(run).not.toHaveBeenCalled();
      visibility.mockReturnValue('hidden');
      document.dispatchEvent(new Event('visibilitychange'));
    }
    vi.runAllTimers();
    expect(run).toHaveBeenCalledTimes(1);
  });

  it('waits for the frame in a shown window, and runs once', async () => {
    vi.useFakeTimers();
    let frame: FrameRequestCallback | undefined;
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => {
      frame = callback;
      return 1;
    });
    vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('visible');
    const { afterFirstPaint } = await freshFirstPaint();
    const run = vi.fn();
    afterFirstPaint(run);
    vi.runAllTimers();
    expect(run).not.toHaveBeenCalled();
    frame?.(0);
    vi.runAllTimers();
    document.dispatchEvent(new Event('visibilitychange'));
    expect(run).toHaveBeenCalledTimes(1);
  });
});
