// Per-player JSON settings in the hosted table user_viewer_prefs, one value per key.
import { currentUserId, userGeneration } from './currentUser';
import { serialWrites } from './serialWrites';
import { getSupabase } from './supabase';

export type PrefRead = { ok: true; value: unknown } | { ok: false; error: unknown };

/**
 * Reads a stored value, telling a failed read apart from "nothing stored" (null), so a caller
 * never mistakes a failure for an empty setting and writes defaults over the player's data.
 */
export async function readViewerPref(key: string): Promise<PrefRead> {
  try {
    const userId = await currentUserId();
    if (!userId) return { ok: true, value: null };
    const { data, error } = await getSupabase().from('user_viewer_prefs').select('payload').eq('user_id', userId).eq('key', key).maybeSingle();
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
const writeInOrder = serialWrites<{ payload: unknown; generation: number }>(async (key, { payload, generation }) => {
  try {
    if (generation !== userGeneration()) return;
    const userId = await currentUserId();
    if (!userId || generation !== userGeneration()) return;
    const { error } = await getSupabase()
      .from('user_viewer_prefs')
      .upsert({ user_id: userId, key, payload, updated_at: new Date().toISOString() }, { onConflict: 'user_id,key' });
    if (error) console.warn(`[viewerPrefs] save '${key}' failed:`, error.message);
  } catch (error) {
    console.warn(`[viewerPrefs] save '${key}' failed:`, error);
  }
});

/** Stores a value; never fails. Writes of one key are sent in the order they were asked for. */
export function saveViewerPref(key: string, payload: unknown): Promise<void> {
  return writeInOrder(key, { payload, generation: userGeneration() });
}
