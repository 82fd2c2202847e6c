// The ways in: e-mail and password, Google through the web site with a nonce and a deep link
// back, OAuth through the browser with the deep link "tavelrune://auth-callback".
import { errorText as bridgeText } from './bridge';
import { siteAddress } from './config';
import type { PlayerError } from './errorText';
import { makeNonce, sha256Hex } from './nonce';
import { openUrl } from './shell';
import { getSupabase } from './supabase';

export const NONCE_KEY = 'selv.googleNonce';
export const AUTH_CALLBACK = 'tavelrune://auth-callback';
const SCHEME_PREFIX = 'tavelrune://';

export const GOOGLE_EXPIRED = 'Google sign-in expired. Try again.';
export const GOOGLE_FAILED = 'Google sign-in failed. Try again.';
export const NO_BROWSER = "Couldn't open your web browser. Set a default web browser, then try again.";

/** "Name: message" of an error, whatever was thrown or rejected. */
export function nameAndMessage(error: unknown): string {
  if (error instanceof Error) return `${error.name}: ${error.message}`;
  if (error && typeof error === 'object' && 'message' in error) {
    const named = error as { name?: unknown; message: unknown };
    return `${typeof named.name === 'string' ? named.name : 'Error'}: ${String(named.message)}`;
  }
  return `Error: ${String(error)}`;
}

/**
 * The service's message for a refusal. When the service is unreachable or failing it has no
 * message of its own (the client gives "{}" or a bare network text), so the player gets one.
 */
export function messageOf(error: unknown): string {
  if (error && typeof error === 'object') {
    const { name, message, status } = error as { name?: unknown; message?: unknown; status?: unknown };
    if (name === 'AuthRetryableFetchError') {
      return typeof status === 'number' && status > 0
        ? `The sign-in service is unavailable (HTTP ${status}). Try again.`
        : 'The sign-in service could not be reached. Try again.';
    }
    if (typeof message === 'string' && message !== '' && message !== '{}') return message;
    if (typeof status === 'number' && status > 0) return `The sign-in service refused the request (HTTP ${status}).`;
  }
  // Whatever else was thrown, as text; a plain object's "[object Object]" is caught just below.
  // eslint-disable-next-line @typescript-eslint/no-base-to-string
  const text = String(error ?? '');
  return text === '' || text === '[object Object]' ? 'The sign-in service refused the request.' : text;
}

/**
 * Finishes sign-ins from deep links, each in turn. Answers the error to show for the last link
 * that had one, or undefined when no link changed the error.
 */
export async function handleDeepLinks(urls: unknown): Promise<string | undefined> {
  if (!Array.isArray(urls)) return undefined;
  let shown: string | undefined;
  for (const url of urls) {
    if (typeof url !== 'string' || !url.startsWith(SCHEME_PREFIX)) continue;
    let query: URLSearchParams;
    try {
      query = new URL(url).searchParams;
    } catch {
      continue;
    }
    const code = query.get('code');
    const idToken = query.get('id_token');
    const error = query.get('error');
    try {
      if (code) {
        const answer = await getSupabase().auth.exchangeCodeForSession(code);
        if (answer.error) shown = messageOf(answer.error);
      } else if (idToken) {
        const nonce = localStorage.getItem(NONCE_KEY);
        localStorage.removeItem(NONCE_KEY);
        if (!nonce) {
          shown = GOOGLE_EXPIRED;
          continue;
        }
        const answer = await getSupabase().auth.signInWithIdToken({ provider: 'google', token: idToken, nonce });
        if (answer.error) shown = messageOf(answer.error);
      } else if (error && error !== 'access_denied') {
        shown = GOOGLE_FAILED;
      }
    } catch (failure) {
      shown = messageOf(failure);
    }
  }
  return shown;
}

const refusal = (error: unknown): PlayerError => ({ text: messageOf(error), detail: null });
const PROVIDER_NAMES = { google: 'Google', facebook: 'Facebook' } as const;
const notStarted = (provider: 'google' | 'facebook', error: unknown): PlayerError => ({
  text: `Couldn't start the ${PROVIDER_NAMES[provider]} sign-in. Try again.`,
  detail: nameAndMessage(error),
});

/** The browser page of a sign-in; a browser that cannot be opened is the player's to set up. */
async function openInBrowser(url: string): Promise<PlayerError | null> {
  try {
    await openUrl(url);
    return null;
  } catch (error) {
    return { text: NO_BROWSER, detail: bridgeText(error) };
  }
}

/** Opens the web site's Google page with the hashed nonce; answers the failure or null. */
export async function startGoogleDesktopSignIn(): Promise<PlayerError | null> {
  try {
    const nonce = makeNonce();
    localStorage.setItem(NONCE_KEY, nonce);
    return await openInBrowser(`${siteAddress}/auth/google/desktop?nonce=${await sha256Hex(nonce)}&app=tavelrune`);
  } catch (error) {
    return notStarted('google', error);
  }
}

/** Starts the provider's OAuth sign-in in the browser; answers the failure or null. */
export async function startOAuthSignIn(provider: 'google' | 'facebook'): Promise<PlayerError | null> {
  try {
    const { data, error } = await getSupabase().auth.signInWithOAuth({
      provider,
      options: { redirectTo: AUTH_CALLBACK, skipBrowserRedirect: true },
    });
    if (error) return notStarted(provider, error);
    if (!data.url) return notStarted(provider, 'the service gave no sign-in address');
    return await openInBrowser(data.url);
  } catch (error) {
    return notStarted(provider, error);
  }
}

/** Signs in with e-mail and password; answers the service's message or null. */
export async function passwordSignIn(email: string, password: string): Promise<PlayerError | null> {
  try {
    const { error } = await getSupabase().auth.signInWithPassword({ email, password });
    return error ? refusal(error) : null;
  } catch (error) {
    return refusal(error);
  }
}
