// The signed-in user, looked up once and shared by every caller, and the signal of a user change.
import type { User } from '@supabase/auth-js';
import { getSupabase } from './supabase';

let cached: User | null = null;
let lookup: Promise<User | null> | null = null;
let installed = false;
let generation = 0;
const listeners = new Set<() => void>();

function installListener(): void {
  if (installed) return;
  installed = true;
  getSupabase().auth.onAuthStateChange((event, session) => {
    const user = session?.user ?? null;
    // The client replays the session it started with to each new listener: that is the state a
    // lookup finds, not a change of user.
    if (event === 'INITIAL_SESSION') {
      cached = user;
      return;
    }
    const changed = (user?.id ?? null) !== (cached?.id ?? null);
    cached = user;
    if (!changed) return;
    generation += 1;
    lookup = null;
    for (const listener of [...listeners]) {
      try {
        listener();
      } catch (error) {
        console.error('[currentUser] listener failed', error);
      }
    }
  });
}

async function lookUp(): Promise<User | null> {
  const auth = getSupabase().auth;
  const { data, error } = await auth.getSession();
  if (error) {
    console.error('[currentUser] getSession a echoue | Error:', error.message, error);
    throw error;
  }
  if (data.session?.user) return data.session.user;
  const answer = await auth.getUser();
  if (answer.error) {
    console.debug('[currentUser] getUser (repli) sans session:', answer.error.message);
    return null;
  }
  return answer.data.user ?? null;
}

export async function currentUser(): Promise<User | null> {
  installListener();
  if (cached) return cached;
  if (lookup) return lookup;
  const mine = lookUp();
  lookup = mine;
  try {
    const user = await mine;
    if (user && lookup === mine) cached = user;
    return user;
  } finally {
    if (lookup === mine) lookup = null;
  }
}

/** The signed-in user's id, or null: the shared answer above, for every read and write of a player's rows. */
export async function currentUserId(): Promise<string | null> {
  return (await currentUser())?.id ?? null;
}

/** Calls the listener whenever the signed-in user's id changes; answers the end of listening. */
export function onUserChange(listener: () => void): () => void {
  installListener();
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/**
 * Counts the changes of the signed-in user. A value read or written for one player is used (put in
 * a cache, shown, sent) only while this count is still the one taken when its work began, so
 * nothing of one player reaches the next.
 */
export function userGeneration(): number {
  try {
    installListener();
  } catch {
    // No client, no session: the count stays as it is.
  }
  return generation;
}

/** Forgets everything (tests only). */
export function resetCurrentUserForTests(): void {
  cached = null;
  lookup = null;
  installed = false;
  generation = 0;
  listeners.clear();
}
