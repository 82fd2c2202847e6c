// How a read that failed is tried again by itself: later and later, until the service answers.

/** The waits before each further try after failed tries in a row; the last one repeats. */
export const RETRY_DELAYS_MS = [5000, 10_000, 20_000, 30_000];

/** The wait before the next try after `failures` failed tries in a row. */
export const retryDelay = (failures: number) => RETRY_DELAYS_MS[Math.min(Math.max(0, failures - 1), RETRY_DELAYS_MS.length - 1)];
