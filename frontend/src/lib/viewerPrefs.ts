// Per-player JSON settings in the hosted table user_viewer_prefs, one value per key.
import { currentUserId, userGeneration } from './currentUser';
import { pendingSetting, writeSetting } from './pendingSettings';
import { serialWrites } from './serialWrites';
import { getSupabase } from './supabase';

const TABLE = 'user_viewer_prefs';

export type PrefRead = { ok: true; value: unknown } | { ok: false; error: unknown };

/**
 * Reads a stored value, telling a failed read apart from "nothing stored" (null), so a caller
 * never mistakes a failure for an empty setting and writes defaults over the player's data.
 */
export async function readViewerPref(key: string): Promise<PrefRead> {
  try {
    const userId = await currentUserId();
    if (!userId) return { ok: true, value: null };
    // A change the service has not taken yet is newer than what it holds.
    const waiting = pendingSetting(userId, TABLE, key);
    if (waiting) return { ok: true, value: waiting.payload ?? null };
    const { data, error } = await getSupabase().from(TABLE).select('payload').eq('user_id', userId).eq('key', key).maybeSingle();
    if (error) {
      console.warn(`[viewerPrefs] load '${key}' failed:`, error.message);
      return { ok: false, error };
    }
    return { ok: true, value: (data as { payload?: unknown } | null)?.payload ?? null };
  } catch (error) {
    console.warn(`[viewerPrefs] load '${key}' failed:`, error);
    return { ok: false, error };
  }
}

/** The stored value, or null when nothing is stored, nobody is signed in or the read fails. */
export async function loadViewerPref(key: string): Promise<unknown> {
  const read = await readViewerPref(key);
  return read.ok ? read.value : null;
}

// A value waiting for its turn belongs to the player who asked for it: once another player (or
// nobody) is signed in, it is dropped rather than written into their settings.
const writeInOrder = serialWrites<{ payload: unknown; generation: number }>((key, { payload, generation }) =>
  writeSetting(
    { tag: 'viewerPrefs', table: TABLE, onConflict: 'user_id,key', setting: key, row: { key, payload, updated_at: new Date().toISOString() } },
    generation,
  ),
);

/**
 * Stores a value; never fails. Writes of one key are sent in the order they were asked for; one
 * the service does not take now is kept and sent again (pendingSettings).
 */
export function saveViewerPref(key: string, payload: unknown): Promise<void> {
  return writeInOrder(key, { payload, generation: userGeneration() });
}
