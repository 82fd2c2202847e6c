// The ways in: e-mail and password, Google through the web site with a nonce and a deep link
// back, OAuth through the browser with the deep link "tavelrune://auth-callback".
import { errorText as bridgeText } from './bridge';
import { siteAddress } from './config';
import { looksTechnical, type PlayerError } from './errorText';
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

// What the player reads when a sign-in step fails. The service's refusal of what the player typed
// (a wrong password, an unconfirmed e-mail) is said in its own words; anything else the sign-in
// library or the service says (a missing code verifier, a flow state, an unreadable reply) is
// developer wording: the player gets a plain sentence and the text goes behind it.
export const SIGN_IN_EXPIRED = 'Sign-in expired. Try again.';
export const SIGN_IN_FAILED = 'Sign-in failed. Try again.';
export const SIGN_IN_UNREACHABLE = 'The sign-in service could not be reached. Try again.';
export const SIGN_IN_UNAVAILABLE = 'The sign-in service is unavailable. Try again in a minute.';
export const SIGN_IN_NOT_SET_UP = "Sign-in isn't set up in this copy of Tavelrune. Reinstall Tavelrune, then try again.";

// The library's errors that carry the service's answer to the player's own input, or its own
// check of that input.
const ANSWERS_TO_INPUT = new Set(['AuthApiError', 'AuthWeakPasswordError', 'AuthInvalidCredentialsError']);
const VERIFIER_MISSING = 'AuthPKCECodeVerifierMissingError';

interface AuthFailure {
  name?: unknown;
  message?: unknown;
  status?: unknown;
}

/** A message that speaks to the player, or null. */
const said = (message: unknown): string | null =>
  typeof message === 'string' && message.trim() !== '' && message !== '{}' && !looksTechnical(message) ? message : null;

/** The technical text of a failure: its name and message, and the HTTP status when there is one. */
function technical(error: unknown): string {
  const status = error && typeof error === 'object' ? (error as AuthFailure).status : undefined;
  const text = nameAndMessage(error);
  return typeof status === 'number' && status > 0 ? `${text} (HTTP ${status})` : text;
}

/**
 * The failure of a sign-in step in the player's words. `plain` is said when the library's or the
 * service's text is not for the player; `typed`: the step sent what the player typed, so the
 * service's refusal of it speaks to the player.
 */
export function refusalOf(error: unknown, plain: string, typed = false): PlayerError {
  const { name, message, status } = error && typeof error === 'object' ? (error as AuthFailure) : {};
  const detail = technical(error);
  // A request that never got an answer, or a service failing on its side.
  if (name === 'AuthRetryableFetchError') return { text: typeof status === 'number' && status > 0 ? SIGN_IN_UNAVAILABLE : SIGN_IN_UNREACHABLE, detail };
  if (name === 'AuthUnknownError') return { text: SIGN_IN_UNAVAILABLE, detail };
  const failing = typeof status === 'number' && status >= 500;
  const spoken = typed && typeof name === 'string' && ANSWERS_TO_INPUT.has(name) && !failing ? said(message) : null;
  return spoken !== null ? { text: spoken, detail: null } : { text: plain, detail };
}

/**
 * Finishes sign-ins from deep links, each in turn. Answers the failure to show for the last link
 * that had one, or undefined when no link changed it.
 */
export async function handleDeepLinks(urls: unknown): Promise<PlayerError | undefined> {
  if (!Array.isArray(urls)) return undefined;
  let shown: PlayerError | undefined;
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
    // The link's sign-in, named for what the player reads when it fails.
    let failed = SIGN_IN_FAILED;
    try {
      if (code) {
        const answer = await getSupabase().auth.exchangeCodeForSession(code);
        // Without the verifier kept when this sign-in began, the link belongs to an attempt this
        // page no longer holds (already finished, or its storage cleared): it has run out.
        if (answer.error) shown = refusalOf(answer.error, answer.error.name === VERIFIER_MISSING ? SIGN_IN_EXPIRED : SIGN_IN_FAILED);
      } else if (idToken) {
        failed = GOOGLE_FAILED;
        const nonce = localStorage.getItem(NONCE_KEY);
        localStorage.removeItem(NONCE_KEY);
        if (!nonce) {
          shown = { text: GOOGLE_EXPIRED, detail: null };
          continue;
        }
        const answer = await getSupabase().auth.signInWithIdToken({ provider: 'google', token: idToken, nonce });
        if (answer.error) shown = refusalOf(answer.error, GOOGLE_FAILED);
      } else if (error && error !== 'access_denied') {
        const description = query.get('error_description');
        shown = { text: GOOGLE_FAILED, detail: description ? `${error}: ${description}` : error };
      }
    } catch (failure) {
      shown = refusalOf(failure, failed);
    }
  }
  return shown;
}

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

/** Signs in with e-mail and password; answers the failure (the service's own refusal of them) or null. */
export async function passwordSignIn(email: string, password: string): Promise<PlayerError | null> {
  try {
    const { error } = await getSupabase().auth.signInWithPassword({ email, password });
    return error ? refusalOf(error, SIGN_IN_FAILED, true) : null;
  } catch (error) {
    return refusalOf(error, SIGN_IN_FAILED, true);
  }
}
