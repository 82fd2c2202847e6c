// The first frame drawn once the window's content asks for it: work that frame does not show (the
// real tooltips, the start-up reads) waits for it, so that the frame is not held back by that work
// or by its answers. The wait starts with the first ask, so a loading card drawn before the content
// came does not count.
import { useSyncExternalStore } from 'react';

let painted = false;
const waiting = new Set<() => void>();

function markPainted() {
  if (painted) return;
  painted = true;
  for (const run of [...waiting]) run();
  waiting.clear();
}

let watching = false;
function watch() {
  if (watching) return;
  watching = true;
  // A hidden window (the program started minimized at logon) draws no frame until the player opens
  // it, which may be hours later: what waits for the frame goes at once, or when the window hides.
  if (typeof requestAnimationFrame !== 'function' || document.visibilityState === 'hidden') {
    setTimeout(markPainted, 0);
    return;
  }
  document.addEventListener('visibilitychange', markPainted, { once: true });
  // A task posted from the frame's animation callback runs once that frame has been drawn.
  requestAnimationFrame(() => setTimeout(markPainted, 0));
}

/** Runs `run` once that first frame is drawn (at once if it already is); the result cancels it. */
export function afterFirstPaint(run: () => void): () => void {
  if (painted) {
    run();
    return () => undefined;
  }
  waiting.add(run);
  watch();
  return () => void waiting.delete(run);
}

const subscribe = (onChange: () => void) => afterFirstPaint(onChange);

/** Whether that first frame has been drawn; renders again when it is. */
export const useFirstPaintDone = () => useSyncExternalStore(subscribe, () => painted);
