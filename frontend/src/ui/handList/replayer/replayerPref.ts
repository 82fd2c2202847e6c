// The replayer's two check boxes, stored under "replayer" and shared by every replayer of the
// page: read once, the first time a replayer shows; a change applies at once and stores both.
import { useEffect, useState } from 'react';
import { isPlainObject } from '../../../lib/filters';
import { loadViewerPref, saveViewerPref } from '../../../lib/viewerPrefs';

export interface ReplayerPref {
  hud: boolean;
  actions: boolean;
}

let value: ReplayerPref = { hud: true, actions: true };
let read: Promise<void> | null = null;
let changed = false;
const listeners = new Set<(pref: ReplayerPref) => void>();

function publish(next: ReplayerPref) {
  value = next;
  for (const listener of [...listeners]) listener(value);
}

function readOnce() {
  read ??= loadViewerPref('replayer').then((stored) => {
    if (changed || !isPlainObject(stored)) return;
    publish({
      hud: typeof stored.hud === 'boolean' ? stored.hud : value.hud,
      actions: typeof stored.actions === 'boolean' ? stored.actions : value.actions,
    });
  });
}

export function useReplayerPref(): [ReplayerPref, (next: ReplayerPref) => void] {
  const [pref, setPref] = useState(value);
  useEffect(() => {
    listeners.add(setPref);
    setPref(value);
    readOnce();
    return () => void listeners.delete(setPref);
  }, []);
  return [pref, store];
}

/** One function for every replayer, so that what is handed it keeps its identity across renders. */
function store(next: ReplayerPref) {
  changed = true;
  publish(next);
  void saveViewerPref('replayer', next);
}

/** Forgets the page's preference (tests only). */
export function resetReplayerPrefForTests(): void {
  value = { hud: true, actions: true };
  read = null;
  changed = false;
  listeners.clear();
}
