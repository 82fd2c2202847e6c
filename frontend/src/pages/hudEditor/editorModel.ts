// The HUD editor's rules as plain data: which definition serves a scope, how an edit lands in the
// list (a new definition for a scope that has none of its own), and each editing operation.
import { is_line_stat, line_label, parse_cell } from '../../lib/hud/lineStats';
import {
  finite,
  format_value,
  is_separator,
  is_text_cell,
  read_triple,
  stat_label,
  type CellLook,
  type CustomStat,
  type HudDefinition,
  type HudTemplate,
  type Seat,
} from '../../lib/hud/model';

export interface Scope {
  format: string;
  card_game: string;
  table_size: string;
}

export const OPENING_SCOPE: Scope = { format: 'Cash', card_game: 'NLHE', table_size: '' };
const FIELDS = ['format', 'card_game', 'table_size'] as const;

export const values_of = (text: string) =>
  text
    .split(',')
    .map((v) => v.trim().toUpperCase())
    .filter((v) => v !== '');

export function same_scope(definition: HudDefinition, scope: Scope): boolean {
  return FIELDS.every((field) => {
    const a = values_of(definition[field]).sort();
    const b = values_of(scope[field]).sort();
    return a.length === b.length && a.every((v, i) => v === b[i]);
  });
}

export function covers_scope(definition: HudDefinition, scope: Scope): boolean {
  return FIELDS.every((field) => {
    const own = values_of(definition[field]);
    const wanted = values_of(scope[field]);
    return own.length === 0 || (wanted.length > 0 && wanted.every((v) => own.includes(v)));
  });
}

export interface Resolved {
  own: HudDefinition | null;
  shown: HudDefinition | null;
}

export function resolve_scope(definitions: HudDefinition[] | null, scope: Scope): Resolved {
  if (!definitions) return { own: null, shown: null };
  const own = definitions.find((d) => same_scope(d, scope)) ?? null;
  if (own) return { own, shown: own };
  let shown: HudDefinition | null = null;
  let best = -1;
  for (const d of definitions) {
    if (!covers_scope(d, scope)) continue;
    const fields = FIELDS.filter((f) => values_of(d[f]).length > 0).length;
    if (fields > best) {
      best = fields;
      shown = d;
    }
  }
  return { own: null, shown };
}

export const scope_name = (scope: Scope) => FIELDS.map((f) => (scope[f] === '' ? 'All' : scope[f])).join(' · ');

export type Patch = Partial<Pick<HudDefinition, 'rows' | 'stats' | 'popups' | 'looks' | 'texts'>>;

/** The list after an edit of the shown definition; null when nothing is shown. */
export function edit_list(definitions: HudDefinition[], scope: Scope, patch: Patch, new_id: () => string): HudDefinition[] | null {
  const { own, shown } = resolve_scope(definitions, scope);
  if (!shown) return null;
  if (own) return definitions.map((d) => (d === own ? { ...own, ...patch } : d));
  return [...definitions, { ...shown, ...patch, ...scope, id: new_id(), name: scope_name(scope) }];
}

export function remove_own(definitions: HudDefinition[], scope: Scope): HudDefinition[] | null {
  const { own } = resolve_scope(definitions, scope);
  if (!own || own.id === 'default') return null;
  return definitions.filter((d) => d !== own);
}

// ---- operations on the shown definition ---------------------------------------------------------

const without = <T>(record: Record<string, T> | undefined, key: string) => {
  if (!record) return record;
  const { [key]: _gone, ...rest } = record;
  return rest;
};
const renamed = <T>(record: Record<string, T> | undefined, from: string, to: string) => {
  if (!record || !(from in record)) return record;
  const { [from]: value, ...rest } = record;
  return { ...rest, [to]: value };
};

export const holds = (rows: readonly string[][], cell: string) => rows.some((row) => row.includes(cell));

export function add_cell(shown: HudDefinition, definitions: HudDefinition[], cell: string, row: number): Patch {
  const rows = shown.rows.map((r) => [...r]);
  if (row === rows.length) rows.push([]);
  if (!holds(rows, cell) && rows[row]) rows[row].push(cell);
  const stats = [...shown.stats];
  if (is_line_stat(cell) && !stats.some((s) => s.seq === cell)) {
    const known = definitions.flatMap((d) => d.stats).find((s) => s.seq === cell);
    stats.push(known ? { ...known } : { seq: cell, label: line_label(cell) });
  }
  return { rows, stats };
}

export function remove_cell(shown: HudDefinition, cell: string): Patch {
  return {
    rows: shown.rows.map((r) => r.filter((c) => c !== cell)).filter((r) => r.length > 0),
    stats: shown.stats.filter((s) => s.seq !== cell),
    popups: without(shown.popups, cell),
    looks: without(shown.looks, cell),
    texts: without(shown.texts, cell),
  };
}

export const rename_stat = (shown: HudDefinition, cell: string, label: string): Patch => ({
  stats: shown.stats.map((s) => (s.seq === cell ? { ...s, label } : s)),
});

export const set_popup = (shown: HudDefinition, cell: string, choice: string): Patch => ({ popups: { ...shown.popups, [cell]: choice } });

export const set_look = (shown: HudDefinition, cell: string, look: CellLook): Patch => ({ looks: { ...shown.looks, [cell]: look } });

/**
 * A line statistic takes other conditions. When the new cell already stands in the rows, the old
 * one goes rather than making a second copy of it; one custom statistic per cell.
 */
export function change_conditions(shown: HudDefinition, old: string, next: string): Patch | null {
  if (next === old) return null;
  const present = holds(shown.rows, next);
  const rows = shown.rows.map((r) => (present ? r.filter((c) => c !== old) : r.map((c) => (c === old ? next : c)))).filter((r) => r.length > 0);
  const oldStat = shown.stats.find((s) => s.seq === old);
  const label = oldStat && oldStat.label !== line_label(old) ? oldStat.label : line_label(next);
  const stats: CustomStat[] = shown.stats.filter((s) => s.seq !== old && s.seq !== next);
  const keep = shown.stats.find((s) => s.seq === next);
  stats.push(keep && present ? keep : { seq: next, label });
  return { rows, stats, popups: renamed(shown.popups, old, next), looks: renamed(shown.looks, old, next) };
}

/**
 * A text cell the player has only begun: shown in its row while its field is open, stored with its
 * first character, dropped when the field is left empty.
 */
export interface DraftText {
  row: number;
  id: string;
  text: string;
}

/** The rows as the panel shows them, with the draft text cell where add_text would store it. */
export function rows_with_draft(rows: string[][], draft: DraftText | null): string[][] {
  if (!draft) return rows;
  const at = Math.min(Math.max(0, draft.row), rows.length);
  const shown = rows.map((r, i) => (i === at ? [...r, draft.id] : r));
  if (at === shown.length) shown.push([draft.id]);
  return shown;
}

/** The draft text cell stored once it holds text: appended to its row (a new last row past the end). */
export const add_text = (shown: HudDefinition, draft: DraftText): Patch => ({
  rows: rows_with_draft(shown.rows, draft),
  texts: { ...shown.texts, [draft.id]: draft.text },
});

export const insert_row = (shown: HudDefinition, index: number): Patch => ({
  rows: [...shown.rows.slice(0, index), [], ...shown.rows.slice(index)],
});

export const remove_row = (shown: HudDefinition, index: number): Patch => ({ rows: shown.rows.filter((_, i) => i !== index) });

export const add_row = (shown: HudDefinition): Patch => ({ rows: [...shown.rows, []] });

/** After a drop: rows left empty go, unless the definition had an empty row at the same index. */
export function rows_after_drop(shown: HudDefinition, rows: string[][]): string[][] {
  return rows.filter((row, i) => row.length > 0 || shown.rows[i]?.length === 0);
}

export function apply_template(shown: HudDefinition, template: HudTemplate): Patch {
  const rows = template.rows.map((r) => r.filter((c) => c !== 'alias')).filter((r) => r.length > 0);
  const seqs = new Set(shown.stats.map((s) => s.seq));
  return {
    rows,
    stats: [...shown.stats, ...(template.stats ?? []).filter((s) => !seqs.has(s.seq))],
    ...(template.popups ? { popups: template.popups } : {}),
    ...(template.looks ? { looks: template.looks } : {}),
    ...(template.texts ? { texts: template.texts } : {}),
  };
}

export function save_template(templates: HudTemplate[], name: string, shown: HudDefinition): HudTemplate[] {
  const label = name.trim();
  const cells = new Set(shown.rows.flat());
  const pick = <T>(record: Record<string, T> | undefined) => Object.fromEntries(Object.entries(record ?? {}).filter(([cell]) => cells.has(cell)));
  const template: HudTemplate = {
    label,
    rows: shown.rows.map((r) => [...r]),
    stats: shown.stats.filter((s) => cells.has(s.seq)),
    popups: pick(shown.popups),
    looks: pick(shown.looks),
    texts: pick(shown.texts),
  };
  return [...templates.filter((t) => t.label !== label), template];
}

// ---- names and values ---------------------------------------------------------------------------

const PLAYER_NAMES: Record<string, string> = { alias: 'Alias', name: 'Name', hands: 'Hands', stack: 'Stack' };

export function cell_name(cell: string, shown: HudDefinition | null, definitions: HudDefinition[]): string {
  if (is_text_cell(cell)) return shown?.texts?.[cell] || 'Text';
  if (is_separator(cell)) return 'Separator';
  if (PLAYER_NAMES[cell]) return PLAYER_NAMES[cell];
  if (is_line_stat(cell)) {
    const label = shown?.stats.find((s) => s.seq === cell)?.label ?? definitions.flatMap((d) => d.stats).find((s) => s.seq === cell)?.label;
    return label ?? line_label(cell);
  }
  return stat_label(cell, shown);
}

export function chip_value(cell: string, seat: Seat | null): string | null {
  if (!seat) return null;
  if (cell === 'hands') return String(seat.hands);
  if (cell in PLAYER_NAMES || is_separator(cell) || is_text_cell(cell)) return null;
  return (finite(seat.hands) ?? 0) > 0 ? format_value(cell, read_triple(seat.stats[cell])) : '–';
}

/** The line part of a line statistic, shown beside its name. */
export const line_of = (cell: string) => parse_cell(cell).line;

/** The custom statistics of all definitions, one per cell in first-seen order, the later label winning. */
export function all_custom_stats(definitions: HudDefinition[]): CustomStat[] {
  const bySeq = new Map<string, CustomStat>();
  for (const d of definitions) for (const s of d.stats) bySeq.set(s.seq, { seq: s.seq, label: s.label });
  return [...bySeq.values()];
}

/** The game of the scope when its format and card game are each one value. */
export function scope_game(scope: Scope): { variant: string; cardGame: string; format: string } | null {
  const formats = values_of(scope.format);
  const games = values_of(scope.card_game);
  if (formats.length !== 1 || games.length !== 1) return null;
  return { variant: `${formats[0]}_${games[0]}`, cardGame: games[0], format: formats[0] };
}

export const scope_size = (scope: Scope) => (values_of(scope.table_size).length === 1 ? scope.table_size.trim() : '6MAX');
