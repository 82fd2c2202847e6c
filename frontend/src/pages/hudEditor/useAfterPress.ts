// A press of the pointer takes the focus from a field before its click. A field that goes, or
// changes its width, as it loses the focus moves what was pressed out from under the pointer before
// the release, and the click lands on nothing: what the field does on leaving waits for the press
// to end, and the click then finds the page as it will stay.
import { useCallback, useEffect, useRef } from 'react';

/** Runs what it is given once the press of the pointer under way is released; at once when none is. */
export function useAfterPress(): (act: () => void) => void {
  const press = useRef({ held: false, waiting: [] as Array<() => void> });
  useEffect(() => {
    const state = press.current;
    const down = () => void (state.held = true);
    const up = () => {
      state.held = false;
      for (const act of state.waiting.splice(0)) act();
    };
    // Captured at the window, before the page's own handlers of the release and its click.
    window.addEventListener('pointerdown', down, true);
    window.addEventListener('pointerup', up, true);
    window.addEventListener('pointercancel', up, true);
    return () => {
      window.removeEventListener('pointerdown', down, true);
      window.removeEventListener('pointerup', up, true);
      window.removeEventListener('pointercancel', up, true);
    };
  }, []);
  return useCallback((act: () => void) => {
    if (press.current.held) press.current.waiting.push(act);
    else act();
  }, []);
}
