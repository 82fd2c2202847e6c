// The goal-tracker settings in the hosted table hearthlog_settings, one row per player.
import { currentUserId, userGeneration } from '../currentUser';
import { pendingSetting, writeSetting } from '../pendingSettings';
import { getSupabase } from '../supabase';
import { defaultSettings, normaliseSettings, type TrackerSettings } from './settings';

const TABLE = 'hearthlog_settings';
/** The one setting of the table, a row per player. */
const SETTING = 'goals';

/**
 * A read: the settings (normalised; the defaults when nothing is stored or nobody is signed in),
 * or a failure, which the caller must not take for "nothing stored". `generation` is the sign-in
 * the answer belongs to.
 */
export type SettingsRead = { ok: true; settings: TrackerSettings; generation: number } | { ok: false; error: unknown; generation: number };

export async function readTrackerSettings(): Promise<SettingsRead> {
  const generation = userGeneration();
  try {
    const userId = await currentUserId();
    if (!userId) return { ok: true, settings: defaultSettings(), generation };
    // A change the service has not taken yet is newer than what it holds.
    const waiting = pendingSetting(userId, TABLE, SETTING);
    if (waiting) return { ok: true, settings: normaliseSettings(waiting.payload), generation };
    const { data, error } = await getSupabase().from(TABLE).select('payload').eq('user_id', userId).maybeSingle();
    if (error) return { ok: false, error, generation };
    return { ok: true, settings: normaliseSettings((data as { payload?: unknown } | null)?.payload), generation };
  } catch (error) {
    return { ok: false, error, generation };
  }
}

/**
 * Stores the settings for the sign-in they were read under; settings the service does not take
 * now are kept and sent again (pendingSettings).
 */
export function writeTrackerSettings(settings: TrackerSettings, generation: number): Promise<void> {
  return writeSetting(
    { tag: 'hearthlog', table: TABLE, onConflict: 'user_id', setting: SETTING, row: { payload: settings, updated_at: new Date().toISOString() } },
    generation,
  );
}

/** Whether the service answers for the signed-in player (a row or none); never without a player. */
export async function trackerStoreReachable(): Promise<boolean> {
  try {
    const userId = await currentUserId();
    if (!userId) return false;
    const { error } = await getSupabase().from(TABLE).select('user_id').eq('user_id', userId).limit(1);
    return !error;
  } catch {
    return false;
  }
}
