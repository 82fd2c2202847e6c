// A sign-in attempt ends: with its own answer, when the player cancels it, or when the service has
// not answered within a bound. A service that takes the request and never answers would otherwise
// keep the spinner and the locked form for as long as the connection lasts.
import type { PlayerError } from './errorText';

/** How long a sign-in may wait for the service. */
export const SIGN_IN_BOUND_MS = 30_000;
export const NO_ANSWER = "The sign-in service didn't answer. Check your connection and try again.";

// The attempt under way (one at a time: the form and the tiles are locked meanwhile).
let current: AbortSignal | null = null;

/**
 * The hosted client's fetch for its sign-in requests: one made during an attempt is aborted with
 * it, so that an answer that comes after a cancel or the bound cannot sign the player in.
 */
export const attemptFetch: typeof fetch = (input, init) => (current && !init?.signal ? fetch(input, { ...init, signal: current }) : fetch(input, init));

/**
 * Runs one attempt and answers its failure, or null. Cancelling answers null (the player chose);
 * the bound answers NO_ANSWER. Either way the attempt's requests are aborted.
 */
export async function boundedAttempt(run: () => Promise<PlayerError | null>, cancel: AbortSignal, boundMs = SIGN_IN_BOUND_MS): Promise<PlayerError | null> {
  if (cancel.aborted) return null;
  const ended = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const stopped = new Promise<PlayerError | null>((resolve) => {
    const stop = (failure: PlayerError | null) => {
      ended.abort();
      resolve(failure);
    };
    cancel.addEventListener('abort', () => stop(null), { once: true });
    timer = setTimeout(() => stop({ text: NO_ANSWER, detail: null }), boundMs);
  });
  current = ended.signal;
  try {
    return await Promise.race([stopped, run()]);
  } finally {
    clearTimeout(timer);
    if (current === ended.signal) current = null;
  }
}
