// The goal tracker's settings: loaded with the reachability check at mount and at each change of
// the signed-in player, written back after a good load and after every save.
import { useCallback, useEffect, useRef, useState } from 'react';
import { onUserChange, userGeneration } from '../../lib/currentUser';
import { readTrackerSettings, trackerStoreReachable, writeTrackerSettings } from '../../lib/goals/hearthlogStore';
import { defaultSettings, type TrackerSettings } from '../../lib/goals/settings';

export interface TrackerSettingsState {
  /** Null until the first load has answered. */
  settings: TrackerSettings | null;
  reachable: boolean;
  save: (next: TrackerSettings) => void;
}

export function useTrackerSettings(): TrackerSettingsState {
  const [settings, setSettings] = useState<TrackerSettings | null>(null);
  const [reachable, setReachable] = useState(false);
  const loads = useRef(0);
  // The sign-in the shown settings belong to; writes go to that player only.
  const owner = useRef(userGeneration());
  const reachableRef = useRef(false);

  useEffect(() => {
    let mounted = true;
    const load = async () => {
      const mine = ++loads.current;
      const generation = userGeneration();
      const [read, reach] = await Promise.all([readTrackerSettings(), trackerStoreReachable()]);
      if (!mounted || mine !== loads.current || generation !== userGeneration() || read.generation !== generation) return;
      owner.current = generation;
      reachableRef.current = reach;
      setReachable(reach);
      if (read.ok) {
        setSettings(read.settings);
        if (reach) void writeTrackerSettings(read.settings, generation);
      } else {
        // A failed read is not "nothing stored": the defaults are shown, and nothing is written
        // until the player saves the dialog.
        setSettings(defaultSettings());
      }
    };
    void load();
    const end = onUserChange(() => void load());
    return () => {
      mounted = false;
      end();
    };
  }, []);

  const save = useCallback((next: TrackerSettings) => {
    setSettings(next);
    if (reachableRef.current) void writeTrackerSettings(next, owner.current);
  }, []);

  return { settings, reachable, save };
}
