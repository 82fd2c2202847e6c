// Settings the player changed that the hosted service has not taken yet. Each is kept in the
// page's local storage from the moment it is asked for until the service has it, and sent again
// while the page runs: a change made while the service is down survives its return, a reload and
// a restart, and a read finds the player's newest value rather than the one the service still holds.
import { currentUserId, userGeneration } from './currentUser';
import { getSupabase } from './supabase';

const STORE_KEY = 'selvanite.pendingSettings';
/** Waits before each new try while the service fails; the last repeats. */
export const RETRY_DELAYS_MS = [2000, 5000, 15_000, 30_000, 60_000];

export interface SettingWrite {
  /** The log lines' tag. */
  tag: string;
  /** The hosted table and the columns its rows are unique by. */
  table: string;
  onConflict: string;
  /** Names this setting among the player's: a later write of the same one replaces a waiting one. */
  setting: string;
  /** The row without its user, which is added when it is sent. */
  row: Record<string, unknown>;
}

interface Pending extends SettingWrite {
  user: string;
  /** Tells a newer write of the same setting from the one being sent. */
  serial: number;
}

function stored(): Pending[] {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(STORE_KEY) ?? '[]');
    return Array.isArray(parsed) ? (parsed as Pending[]).filter((p) => p && typeof p.user === 'string' && typeof p.setting === 'string') : [];
  } catch {
    return [];
  }
}

function store(list: Pending[]): void {
  try {
    if (list.length === 0) localStorage.removeItem(STORE_KEY);
    else localStorage.setItem(STORE_KEY, JSON.stringify(list));
  } catch (error) {
    console.warn('[settings] cannot keep a waiting setting', error);
  }
  notify();
}

const listeners = new Set<() => void>();
let waitingForUser = 0;
function notify(): void {
  void currentUserId().then(
    (user) => {
      const count = user ? stored().filter((p) => p.user === user).length : 0;
      if (count === waitingForUser) return;
      waitingForUser = count;
      for (const listener of [...listeners]) listener();
    },
    () => undefined,
  );
}

/** The number of the signed-in player's settings that wait for the service. */
export function pendingSettingsCount(): number {
  return waitingForUser;
}

export function onPendingSettings(listener: () => void): () => void {
  listeners.add(listener);
  notify();
  return () => listeners.delete(listener);
}

/** The waiting row of a player's setting, or null. */
export function pendingSetting(user: string, table: string, setting: string): Record<string, unknown> | null {
  return stored().find((p) => p.user === user && p.table === table && p.setting === setting)?.row ?? null;
}

type Outcome = 'sent' | 'again' | 'refused';

async function send(pending: Pending): Promise<Outcome> {
  const failed = (text: unknown) => console.warn(`[${pending.tag}] save '${pending.setting}' failed:`, text);
  try {
    const { error, status } = await getSupabase()
      .from(pending.table)
      .upsert({ ...pending.row, user_id: pending.user }, { onConflict: pending.onConflict });
    if (!error) return 'sent';
    failed(error.message);
    // The service refused the row itself: sending it again would fail the same way. No status
    // (the request never got an answer), a time-out, a limit or the service's own failure: again.
    return status >= 400 && status < 500 && status !== 408 && status !== 429 ? 'refused' : 'again';
  } catch (error) {
    failed(error);
    return 'again';
  }
}

const settingId = (p: { user: string; table: string; setting: string }) => JSON.stringify([p.user, p.table, p.setting]);

// One send at a time per setting, each taking the newest value waiting then: a slow older send
// can never land after a newer one.
const chains = new Map<string, Promise<void>>();
let retryTimer: ReturnType<typeof setTimeout> | null = null;
let failures = 0;

function sendNewest(id: string): Promise<void> {
  const run = async () => {
    const pending = stored().find((p) => settingId(p) === id);
    if (!pending) return;
    const outcome = await send(pending);
    if (outcome === 'again') {
      scheduleRetry();
      return;
    }
    if (outcome === 'sent') failures = 0;
    // Taken, or refused for good: off the list, unless a newer value came meanwhile.
    store(stored().filter((p) => !(settingId(p) === id && p.serial === pending.serial)));
  };
  const next = (chains.get(id) ?? Promise.resolve()).then(run);
  chains.set(id, next);
  void next.finally(() => chains.get(id) === next && chains.delete(id));
  return next;
}

function scheduleRetry(): void {
  if (retryTimer !== null) return;
  const delay = RETRY_DELAYS_MS[Math.min(failures, RETRY_DELAYS_MS.length - 1)];
  failures += 1;
  retryTimer = setTimeout(() => {
    retryTimer = null;
    void resumePendingSettings();
  }, delay);
}

let serial = Date.now();

/**
 * Keeps the setting and sends it; resolves once the service took it or it waits for a later try.
 * `generation` is the sign-in it was asked under: a player who signed out meanwhile keeps it off
 * the next player's settings.
 */
export async function writeSetting(write: SettingWrite, generation = userGeneration()): Promise<void> {
  if (generation !== userGeneration()) return;
  const user = await currentUserId().catch(() => null);
  if (!user || generation !== userGeneration()) return;
  serial += 1;
  const pending: Pending = { ...write, user, serial };
  store([...stored().filter((p) => settingId(p) !== settingId(pending)), pending]);
  await sendNewest(settingId(pending));
}

/** Sends what waits for the signed-in player, an earlier run's too (called once signed in). */
export async function resumePendingSettings(): Promise<void> {
  notify();
  const user = await currentUserId().catch(() => null);
  if (!user) return;
  const ids = new Set(
    stored()
      .filter((p) => p.user === user)
      .map(settingId),
  );
  await Promise.all([...ids].map(sendNewest));
}

/** Forgets every waiting setting and timer (tests). */
export function resetPendingSettingsForTests(): void {
  if (retryTimer !== null) clearTimeout(retryTimer);
  retryTimer = null;
  failures = 0;
  chains.clear();
  waitingForUser = 0;
  localStorage.removeItem(STORE_KEY);
}
