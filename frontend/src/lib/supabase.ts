// The page's one client of the hosted service: its sign-in (PKCE, session kept in local storage and
// renewed on its own, never read from the page's address) and its tables. It is made of the
// service's sign-in and table clients alone, set up as the service's full client sets them up (same
// addresses, headers and stored-session key); the full client's storage, realtime and functions
// parts, which no page uses, would be a fifth of the code parsed before the first frame.
import { AuthClient, type GoTrueClient } from '@supabase/auth-js';
import { PostgrestClient } from '@supabase/postgrest-js';
import { SUPABASE_KEY, SUPABASE_URL } from './config';
import { attemptFetch } from './signInAttempt';

export interface HostedClient {
  auth: GoTrueClient;
  from: PostgrestClient['from'];
}

/** The project's base address, with the full client's checks and their texts. */
function baseAddress(address: string): URL {
  const trimmed = address.trim();
  if (!trimmed) throw new Error('supabaseUrl is required.');
  if (!/^https?:\/\//i.test(trimmed)) throw new Error('Invalid supabaseUrl: Must be a valid HTTP or HTTPS URL.');
  try {
    return new URL(trimmed.endsWith('/') ? trimmed : `${trimmed}/`);
  } catch {
    throw new Error('Invalid supabaseUrl: Provided URL is malformed.');
  }
}

function createHostedClient(address: string, key: string): HostedClient {
  const base = baseAddress(address);
  if (!key) throw new Error('supabaseKey is required.');
  const auth = new AuthClient({
    url: new URL('auth/v1', base).href,
    headers: { Authorization: `Bearer ${key}`, apikey: key },
    // The key the stored session has always been kept under.
    storageKey: `sb-${base.hostname.split('.')[0]}-auth-token`,
    flowType: 'pkce',
    persistSession: true,
    autoRefreshToken: true,
    detectSessionInUrl: false,
    fetch: attemptFetch,
  });
  // Table requests carry the session's access token, or the project key before a sign-in.
  const withSession: typeof fetch = async (input, init) => {
    const { data } = await auth.getSession();
    const headers = new Headers(init?.headers);
    if (!headers.has('apikey')) headers.set('apikey', key);
    if (!headers.has('Authorization')) headers.set('Authorization', `Bearer ${data.session?.access_token ?? key}`);
    return fetch(input, { ...init, headers });
  };
  const rest = new PostgrestClient(new URL('rest/v1', base).href, { schema: 'public', fetch: withSession });
  return { auth, from: (relation) => rest.from(relation) };
}

let client: HostedClient | null = null;

/** The shared client, made on first use; throws the client's error for a bad address or key. */
export function getSupabase(): HostedClient {
  client ??= createHostedClient(SUPABASE_URL, SUPABASE_KEY);
  return client;
}

/** The current session's access token, or null (for the page transport). */
export async function accessToken(): Promise<string | null> {
  const { data, error } = await getSupabase().auth.getSession();
  if (error) throw error;
  return data.session?.access_token ?? null;
}
