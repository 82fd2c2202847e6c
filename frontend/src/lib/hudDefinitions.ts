// The player's HUD definitions and templates as stored in the hosted settings: one loading for
// the hand-over to the native side and for the HUD editor.
import { definitions_from, read_templates, type HudDefinition, type HudTemplate } from './hud/model';
import { readViewerPref, saveViewerPref } from './viewerPrefs';

export const HUDS_KEY = 'track_huds';
export const LAYOUT_KEY = 'track_hud_layout';
export const TEMPLATES_KEY = 'track_hud_templates';

export type Loaded<T> = { ok: true; value: T } | { ok: false; error: unknown };

/**
 * The stored definitions, cleaned, with the default one in front when none is stored. A failed
 * read of the definitions is a failure, never "nothing stored": whoever saves the list afterwards would otherwise
 * write the default alone over the player's HUDs.
 */
export async function loadHudDefinitions(): Promise<Loaded<HudDefinition[]>> {
  const [huds, layout] = await Promise.all([readViewerPref(HUDS_KEY), readViewerPref(LAYOUT_KEY)]);
  if (!huds.ok) return { ok: false, error: huds.error };
  // Without the layout the default takes the built-in row, as when none is stored.
  return { ok: true, value: definitions_from(huds.value, layout.ok ? layout.value : null) };
}

/** The player's stored templates ([] when none); a failed read stays a failure. */
export async function loadHudTemplates(): Promise<Loaded<HudTemplate[]>> {
  const read = await readViewerPref(TEMPLATES_KEY);
  return read.ok ? { ok: true, value: read_templates(read.value) } : { ok: false, error: read.error };
}

export const saveHudTemplates = (templates: HudTemplate[]) => saveViewerPref(TEMPLATES_KEY, templates);
export const saveHudDefinitions = (definitions: HudDefinition[]) => saveViewerPref(HUDS_KEY, definitions);
