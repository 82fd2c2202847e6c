// The HUD definitions handed to the native side: what is stored, cleaned, with a "default" one.
import { readViewerPref } from './viewerPrefs';

type Definition = Record<string, unknown> & { id?: unknown; rows?: unknown };

function cleanRows(rows: unknown): unknown {
  if (!Array.isArray(rows)) return rows;
  return rows
    .map((row) => (Array.isArray(row) ? row.filter((cell) => cell !== 'alias') : row))
    .filter((row) => !Array.isArray(row) || row.length > 0);
}

/** Never fails: a failed read counts as nothing stored. */
export async function loadHudDefinitions(): Promise<Definition[]> {
  const [huds, layout] = await Promise.all([readViewerPref('track_huds'), readViewerPref('track_hud_layout')]);
  const stored = huds.ok && Array.isArray(huds.value) ? huds.value : [];
  const definitions: Definition[] = stored
    .filter((d): d is Definition => !!d && typeof d === 'object' && !Array.isArray(d))
    .map((d) => {
      const { icon: _icon, ...rest } = d;
      return { ...rest, rows: cleanRows(rest.rows) };
    });
  if (!definitions.some((d) => d.id === 'default')) {
    const stats = layout.ok && layout.value && typeof layout.value === 'object' ? (layout.value as { stats?: unknown }).stats : undefined;
    definitions.unshift({
      id: 'default',
      name: 'Default',
      format: '',
      card_game: '',
      table_size: '',
      stats: [],
      rows: stats !== undefined ? stats : [['vpip', 'pfr', 'hands']],
    });
  }
  return definitions;
}
