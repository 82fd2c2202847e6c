// Build-time configuration of the pages (Vite variables, see README). The defaults are safe:
// without a real project the sign-in card shows the service's failure and the window stays usable.
const env = import.meta.env;

const text = (value: unknown, fallback: string) => (typeof value === 'string' && value.trim() !== '' ? value.trim() : fallback);
const withoutTrailingSlash = (address: string) => address.replace(/\/+$/, '');

/** The hosted project's address. */
export const SUPABASE_URL = text(env.VITE_SUPABASE_URL, 'https://tavelrune.supabase.co');
/** The hosted project's publishable client key. */
export const SUPABASE_KEY = text(env.VITE_SUPABASE_KEY, 'sb_publishable_tavelrune_pages_public_key_0000');
/** The product's web site (Google desktop sign-in, account page). */
export const siteAddress = withoutTrailingSlash(text(env.VITE_SITE_ADDRESS, 'https://tavelrune.app'));
/** The web platform used for site pages when the program cannot tell its API base. */
export const platformAddress = withoutTrailingSlash(text(env.VITE_PLATFORM_ADDRESS, siteAddress));

/** A comma-separated list of e-mail addresses: each trimmed and lower-cased, empty ones dropped. */
export const parseEmailList = (value: unknown): string[] =>
  typeof value === 'string'
    ? value
        .split(',')
        .map((entry) => entry.trim().toLowerCase())
        .filter((entry) => entry !== '')
    : [];

/** The administrators, who may also import a folder that lies on the web service's machine. */
export const adminEmails = parseEmailList(env.VITE_ADMIN_EMAILS);
