// The rows that the start-up hand-over's set_hotkeys answered with. A page that asked for the
// rows before the player's stored bindings reached the program listens here, so that it does not
// keep showing (and later store) the defaults in their place.
type Listener = (rows: unknown) => void;

const listeners = new Set<Listener>();

export function announceHandedOverHotkeys(rows: unknown): void {
  for (const listener of [...listeners]) {
    try {
      listener(rows);
    } catch (error) {
      console.error('[selvanite] hotkeys hand-over listener failed', error);
    }
  }
}

/** Calls the listener with every hand-over answer from now on; answers the end of listening. */
export function onHandedOverHotkeys(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
