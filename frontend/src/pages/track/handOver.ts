// What the main page gives the native side at mount: the stored HUD layout and definitions, the
// grid and the hotkey bindings, each sent as soon as its own read has finished.
import { invoke } from '../../lib/bridge';
import { announceHandedOverHotkeys } from '../../lib/handedOverHotkeys';
import { loadHudDefinitions } from '../../lib/hudDefinitions';
import { readViewerPref } from '../../lib/viewerPrefs';

async function step(failureLog: string, work: () => Promise<void>): Promise<void> {
  try {
    await work();
  } catch (error) {
    console.error(failureLog, error);
  }
}

/** A failed read sends nothing for its item (the native side keeps what it has); the others go on. */
export function handOverSettings(isLive: () => boolean = () => true): Promise<void[]> {
  const read = async (key: string) => {
    const answer = await readViewerPref(key);
    if (!answer.ok) throw answer.error;
    return answer.value;
  };
  return Promise.all([
    step('[selvanite] HUD layout not read', async () => {
      const layout = await read('track_hud_layout');
      if (isLive()) await invoke('hud_layout', { layout: layout ?? {} });
    }),
    step('[selvanite] HUDs not read', async () => {
      const huds = await loadHudDefinitions();
      if (!huds.ok) throw huds.error;
      if (isLive()) await invoke('hud_defs', { huds: huds.value });
    }),
    step('[selvanite] tables grid not read', async () => {
      const grid = await read('track_tables');
      if (grid !== null && isLive()) await invoke('tables_grid', { grid });
    }),
    step('[selvanite] hotkeys not read', async () => {
      const keys = await read('track_hotkeys');
      if (keys !== null && isLive()) {
        const rows = await invoke('set_hotkeys', { keys });
        if (isLive()) announceHandedOverHotkeys(rows);
      }
    }),
  ]);
}
