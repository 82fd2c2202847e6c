// The goal tracker's hosted settings, as a signed-in player's read answers them: the defaults, at
// once, and the service reachable. The Hearth bench builds with this in place of the real store.
import { defaultSettings } from '../src/lib/goals/settings';
import type { SettingsRead } from '../src/lib/goals/hearthlogStore';

export const readTrackerSettings = (): Promise<SettingsRead> => Promise.resolve({ ok: true, settings: defaultSettings(), generation: 0 });
export const writeTrackerSettings = (): Promise<void> => Promise.resolve();
export const trackerStoreReachable = (): Promise<boolean> => Promise.resolve(true);
