import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { attemptFetch, boundedAttempt, NO_ANSWER, SIGN_IN_BOUND_MS } from './signInAttempt';

let seen: AbortSignal[];
beforeEach(() => {
  vi.useFakeTimers();
  seen = [];
  // A service that takes every request and never answers.
  vi.stubGlobal('fetch', (_input: unknown, init?: RequestInit) => {
    if (init?.signal) seen.push(init.signal);
    return new Promise<Response>(() => undefined);
  });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const hangingSignIn = async () => {
  await attemptFetch('https://hosted.example/auth/v1/token');
  return null;
};

it.each([
  ['the bound passes', (_cancel: AbortController) => vi.advanceTimersByTime(SIGN_IN_BOUND_MS), { text: NO_ANSWER, detail: null }],
  ['the player cancels', (cancel: AbortController) => cancel.abort(), null],
])('ends a sign-in the service never answers when %s, and aborts its request', async (_, end, failure) => {
  const cancel = new AbortController();
  let settled = false;
  const attempt = boundedAttempt(hangingSignIn, cancel.signal).finally(() => (settled = true));
  await vi.advanceTimersByTimeAsync(SIGN_IN_BOUND_MS - 1);
  expect(settled).toBe(false);
  expect(seen.map((signal) => signal.aborted)).toEqual([false]);
  end(cancel);
  await expect(attempt).resolves.toEqual(failure);
  expect(seen[0].aborted).toBe(true);
});

it('answers the attempt’s own failure, and leaves later requests alone', async () => {
  const failure = { text: 'Invalid login credentials', detail: null };
  await expect(boundedAttempt(async () => failure, new AbortController().signal)).resolves.toBe(failure);
  void attemptFetch('https://hosted.example/auth/v1/user');
  expect(seen).toEqual([]);
  vi.advanceTimersByTime(SIGN_IN_BOUND_MS);
  expect(vi.getTimerCount()).toBe(0);
});
