// The vocabulary the HUD pages share: the statistic catalogue, HUD definitions and templates, how
// a value is formatted, labelled and coloured, which popup a cell opens and the target built for
// it. Everything here reads outside data defensively: a member of the wrong shape counts as absent.
import { finite, isRecord } from '../shape';
import { is_line_stat, preflop_spot, type PreflopSpot } from './lineStats';

export type StatUnit = 'count' | 'pct' | 'ratio' | 'bb100';
export type StatGroup = 'Sample' | 'Preflop' | 'Postflop' | 'Per street' | 'Results';

export interface StatInfo {
  key: string;
  label: string;
  group: StatGroup;
  unit: StatUnit;
}

const entry = (key: string, label: string, group: StatGroup, unit: StatUnit): StatInfo => ({ key, label, group, unit });

export const stat_catalogue: readonly StatInfo[] = [
  entry('hands', 'Hands', 'Sample', 'count'),
  entry('vpip', 'VPIP', 'Preflop', 'pct'),
  entry('pfr', 'PFR', 'Preflop', 'pct'),
  entry('threeb_pct', '3-bet', 'Preflop', 'pct'),
  entry('fourbet_pct', '4-bet', 'Preflop', 'pct'),
  entry('squeeze_pct', 'Squeeze', 'Preflop', 'pct'),
  entry('fold_to_3bet_pct', 'Fold to 3-bet', 'Preflop', 'pct'),
  entry('limp_pct', 'Limp', 'Preflop', 'pct'),
  entry('adj_vpip', 'VPIP (adj.)', 'Preflop', 'pct'),
  entry('adj_pfr', 'PFR (adj.)', 'Preflop', 'pct'),
  entry('adj_gap', 'VPIP−PFR gap (adj.)', 'Preflop', 'pct'),
  entry('af', 'Aggression factor', 'Postflop', 'ratio'),
  entry('cbet_pct', 'C-bet', 'Postflop', 'pct'),
  entry('wwsf', 'WWSF', 'Postflop', 'pct'),
  entry('wtsd', 'WTSD', 'Postflop', 'pct'),
  entry('wsd', 'W$SD', 'Postflop', 'pct'),
  entry('flop_bet_pct', 'Flop bet', 'Per street', 'pct'),
  entry('flop_raise_pct', 'Flop raise', 'Per street', 'pct'),
  entry('flop_fold_pct', 'Flop fold', 'Per street', 'pct'),
  entry('turn_bet_pct', 'Turn bet', 'Per street', 'pct'),
  entry('turn_raise_pct', 'Turn raise', 'Per street', 'pct'),
  entry('turn_fold_pct', 'Turn fold', 'Per street', 'pct'),
  entry('river_bet_pct', 'River bet', 'Per street', 'pct'),
  entry('river_raise_pct', 'River raise', 'Per street', 'pct'),
  entry('river_fold_pct', 'River fold', 'Per street', 'pct'),
  entry('wr_bb100', 'Winrate', 'Results', 'bb100'),
  entry('wr_evbb100', 'Winrate (EV-adj.)', 'Results', 'bb100'),
];

const byKey = new Map(stat_catalogue.map((info) => [info.key, info]));

export const stat_info = (key: unknown): StatInfo | undefined => (typeof key === 'string' ? byKey.get(key) : undefined);

/** The picker's three columns of catalogue groups. */
export const GROUP_COLUMNS: readonly (readonly StatGroup[])[] = [['Preflop'], ['Postflop', 'Sample', 'Results'], ['Per street']];

export const PLAYER_CELLS: readonly string[] = ['alias', 'name', 'hands', 'stack'];
export const is_player_cell = (cell: string) => PLAYER_CELLS.includes(cell);
export const is_separator = (cell: string) => cell.startsWith('sep:');
export const is_text_cell = (cell: string) => cell.startsWith('txt:');

export const common_cells: readonly string[] = [
  'vpip',
  'pfr',
  'threeb_pct',
  'fold_to_3bet_pct',
  'fourbet_pct',
  'squeeze_pct',
  'limp_pct',
  'cbet_pct',
  'flop_fold_pct',
  'af',
  'wtsd',
  'wsd',
  'wwsf',
  'hands',
  'name',
  'stack',
];

const SHORT_LABELS: Record<string, string> = {
  vpip: 'VP',
  pfr: 'PF',
  threeb_pct: '3B',
  fold_to_3bet_pct: 'F3B',
  fourbet_pct: '4B',
  squeeze_pct: 'SQZ',
  limp_pct: 'LMP',
  cbet_pct: 'CB',
  flop_fold_pct: 'FF',
  af: 'AF',
  wtsd: 'WTSD',
  wsd: 'W$SD',
  wwsf: 'WWSF',
};

export type CellColour = 'plain' | 'green' | 'blue' | 'amber' | 'red' | 'pink';
export const COLOURS: readonly { name: Exclude<CellColour, 'plain'>; value: string }[] = [
  { name: 'green', value: '#4ade80' },
  { name: 'blue', value: '#60a5fa' },
  { name: 'amber', value: '#fbbf24' },
  { name: 'red', value: '#f87171' },
  { name: 'pink', value: '#f472b6' },
];
const COLOUR_NAMES = new Set<string>(['plain', ...COLOURS.map((c) => c.name)]);

export type PopupKind = 'preflop' | 'postflop' | 'results';
const POPUP_CHOICES = new Set<string>(['preflop', 'postflop', 'results', 'none']);

export interface CustomStat {
  seq: string;
  label: string;
}

export interface CellLook {
  color?: CellColour;
  label?: boolean;
}

export interface HudDefinition {
  id: string;
  name: string;
  format: string;
  card_game: string;
  table_size: string;
  rows: string[][];
  stats: CustomStat[];
  popups?: Record<string, string>;
  looks?: Record<string, CellLook>;
  texts?: Record<string, string>;
  [other: string]: unknown;
}

export type HudLayout = Record<string, unknown>;

export interface HudTemplate {
  label: string;
  rows: string[][];
  stats?: CustomStat[];
  popups?: Record<string, string>;
  looks?: Record<string, CellLook>;
  texts?: Record<string, string>;
}

export const builtin_templates: readonly HudTemplate[] = [
  { label: 'Basic', rows: [['vpip', 'pfr', 'hands']] },
  {
    label: 'Standard',
    rows: [
      ['vpip', 'pfr', 'threeb_pct', 'hands'],
      ['fold_to_3bet_pct', 'cbet_pct', 'af'],
    ],
  },
  {
    label: 'Advanced',
    rows: [
      ['vpip', 'pfr', 'threeb_pct', 'fourbet_pct', 'hands'],
      ['fold_to_3bet_pct', 'squeeze_pct', 'cbet_pct', 'flop_fold_pct'],
      ['af', 'wtsd', 'wsd', 'stack'],
    ],
  },
];

export const DEFAULT_ROWS: readonly string[][] = [['vpip', 'pfr', 'hands']];

/** [value, k, n]; value null when the player never had the chance. */
export type StatTriple = [number | null, number, number];

export interface Seat {
  seat: string;
  place: number;
  name: string;
  opp?: string;
  hero: boolean;
  pos: string;
  cards: string[] | string;
  hands: number;
  stack_bb: number | null;
  stats: Record<string, unknown>;
  sides: Record<string, unknown>;
}

export interface PopupTarget {
  name?: string;
  label?: string;
  site?: string;
  size?: string;
  stat?: string;
  spot?: PreflopSpot | null;
  scale?: { k: number; n: number; ref: number } | null;
  postflop?: Record<string, unknown>;
  results?: true;
  variant?: string;
}

// ---- reading outside data -----------------------------------------------------------------------

export { finite, isRecord };
const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const record = (value: unknown): Record<string, unknown> => (isRecord(value) ? value : {});

/** Rows as lists of texts: anything else counts as absent; "alias" cells and empty rows go. */
export function clean_rows(rows: unknown): string[][] {
  if (!Array.isArray(rows)) return [];
  return rows
    .filter(Array.isArray)
    .map((row) => (row as unknown[]).filter((cell): cell is string => typeof cell === 'string' && cell !== 'alias'))
    .filter((row) => row.length > 0);
}

export function read_custom_stats(stats: unknown): CustomStat[] {
  if (!Array.isArray(stats)) return [];
  return stats
    .filter(isRecord)
    .filter((s) => typeof s.seq === 'string')
    .map((s) => ({ seq: s.seq as string, label: typeof s.label === 'string' ? s.label : (s.seq as string) }));
}

/** A triple with a finite value, whole k and n; anything else counts as absent. */
export function read_triple(value: unknown): StatTriple | null {
  if (!Array.isArray(value) || value.length < 3) return null;
  const [v, k, n] = value as unknown[];
  if (!(v === null || finite(v) !== null) || !Number.isInteger(k) || !Number.isInteger(n)) return null;
  return [v as number | null, k as number, n as number];
}

/** A seat as the web service sends it; null when it has no whole, non-negative place. */
export function read_seat(raw: unknown): Seat | null {
  if (!isRecord(raw)) return null;
  const place = raw.place;
  if (typeof place !== 'number' || !Number.isInteger(place) || place < 0) return null;
  const cards = Array.isArray(raw.cards) ? raw.cards.filter((c): c is string => typeof c === 'string') : text(raw.cards);
  return {
    seat: typeof raw.seat === 'string' || typeof raw.seat === 'number' ? String(raw.seat) : String(place),
    place,
    name: text(raw.name),
    ...(typeof raw.opp === 'string' && raw.opp !== '' ? { opp: raw.opp } : {}),
    hero: raw.hero === true,
    pos: text(raw.pos),
    cards,
    hands: finite(raw.hands) ?? 0,
    stack_bb: finite(raw.stack_bb),
    stats: record(raw.stats),
    sides: record(raw.sides),
  };
}

/** A stored definition with every member of the right shape (wrong shapes count as absent). */
export function read_definition(raw: Record<string, unknown>): HudDefinition {
  const { icon: _icon, ...rest } = raw;
  const looks: Record<string, CellLook> = {};
  for (const [cell, look] of Object.entries(record(rest.looks))) {
    if (!isRecord(look)) continue;
    looks[cell] = {
      ...(typeof look.color === 'string' && COLOUR_NAMES.has(look.color) ? { color: look.color as CellColour } : {}),
      ...(look.label === true ? { label: true } : {}),
    };
  }
  const stringsOf = (value: unknown) => Object.fromEntries(Object.entries(record(value)).filter(([, v]) => typeof v === 'string')) as Record<string, string>;
  return {
    ...rest,
    id: text(rest.id),
    name: text(rest.name),
    format: text(rest.format),
    card_game: text(rest.card_game),
    table_size: text(rest.table_size),
    rows: clean_rows(rest.rows),
    stats: read_custom_stats(rest.stats),
    ...(rest.popups !== undefined ? { popups: stringsOf(rest.popups) } : {}),
    ...(rest.looks !== undefined ? { looks } : {}),
    ...(rest.texts !== undefined ? { texts: stringsOf(rest.texts) } : {}),
  };
}

export function default_definition(layout: unknown): HudDefinition {
  const stats = isRecord(layout) ? layout.stats : undefined;
  const rows = stats !== undefined ? clean_rows(stats) : [];
  return {
    id: 'default',
    name: 'Default',
    format: '',
    card_game: '',
    table_size: '',
    rows: stats !== undefined && Array.isArray(stats) ? rows : DEFAULT_ROWS.map((r) => [...r]),
    stats: [],
  };
}

/**
 * The definitions as loaded: each stored one without its `icon` and with "alias" cells and empty
 * rows taken out (kept otherwise as stored, for the native side and the web service), and a
 * default in front when none is stored. Readers take them through `read_definition`.
 */
export function definitions_from(stored: unknown, layout: unknown): HudDefinition[] {
  const list = (Array.isArray(stored) ? stored : []).filter(isRecord).map((raw) => {
    const { icon: _icon, ...rest } = raw;
    return { ...rest, rows: clean_rows(rest.rows) } as HudDefinition;
  });
  if (!list.some((d) => d.id === 'default')) list.unshift(default_definition(layout));
  return list;
}

export function read_templates(stored: unknown): HudTemplate[] {
  if (!Array.isArray(stored)) return [];
  return stored
    .filter(isRecord)
    .filter((t) => typeof t.label === 'string')
    .map((t) => {
      const d = read_definition({ ...t, id: '' });
      return {
        label: t.label as string,
        rows: d.rows,
        stats: d.stats,
        ...(d.popups ? { popups: d.popups } : {}),
        ...(d.looks ? { looks: d.looks } : {}),
        ...(d.texts ? { texts: d.texts } : {}),
      };
    });
}

// ---- cells --------------------------------------------------------------------------------------

export function new_cell_id(prefix: 'sep' | 'txt'): string {
  const random = Array.from({ length: 4 }, () => Math.floor(Math.random() * 36).toString(36)).join('');
  return `${prefix}:${Date.now().toString(36)}${random}`;
}

export function stat_label(cell: string, definition?: HudDefinition | null): string {
  const custom = definition?.stats?.find((s) => s.seq === cell);
  return custom?.label ?? stat_info(cell)?.label ?? cell;
}

/** Halves round upwards; a zero prints without a sign. */
const whole = (value: number) => String(Math.round(value) + 0);

export function format_value(cell: string, triple: StatTriple | null | undefined): string {
  const value = triple ? finite(triple[0]) : null;
  if (value === null) return '–';
  switch (stat_info(cell)?.unit) {
    case 'ratio':
      return ((Math.round(value * 10) + 0) / 10).toFixed(1);
    case 'bb100':
      return (value > 0 ? '+' : '') + whole(value);
    default:
      return whole(value);
  }
}

export function format_bb(value: number): string {
  return String(Math.round(value * 10) / 10 + 0);
}

export function stat_title(cell: string, triple: StatTriple | null | undefined, definition?: HudDefinition | null): string {
  const label = stat_label(cell, definition);
  if (!triple || finite(triple[0]) === null) return label;
  const [, k, n] = triple;
  return stat_info(cell)?.unit === 'bb100' ? `${label} · ${n} hands` : `${label} · ${k}/${n}`;
}

export function short_label(cell: string, label: string): string {
  const fixed = SHORT_LABELS[cell];
  if (fixed) return fixed;
  if (is_line_stat(cell) || [...label].length <= 5) {
    const chars = [...label];
    return chars.length <= 8 ? label : `${chars.slice(0, 7).join('')}…`;
  }
  return label
    .split(/[ /-]/)
    .filter((piece) => piece !== '')
    .map((piece) => (/^\d/.test(piece) ? piece : [...piece][0].toUpperCase()))
    .join('')
    .slice(0, 5);
}

// ---- popups -------------------------------------------------------------------------------------

export function default_popup_kind(cell: string): PopupKind | null {
  if (cell === 'hands') return 'results';
  if (is_line_stat(cell)) return (cell.split('@')[0] ?? '').includes('-') ? 'postflop' : 'preflop';
  const group = stat_info(cell)?.group;
  if (group === 'Preflop') return 'preflop';
  if (group === 'Postflop' || group === 'Per street') return 'postflop';
  return null;
}

export function popup_kind(cell: string, definition?: HudDefinition | null): PopupKind | null {
  const chosen = definition?.popups?.[cell];
  if (chosen === 'none') return null;
  if (cell === 'alias' || cell === 'name' || cell === 'stack') return null;
  if (typeof chosen === 'string' && POPUP_CHOICES.has(chosen)) return chosen as PopupKind;
  return default_popup_kind(cell);
}

export interface PopupContext {
  site?: string;
  size?: string;
  variant?: string;
}

/** The reference value of a cell when it is a share between 0 and 1. */
export function scale_of(seat: Seat, cell: string, reference: unknown): { k: number; n: number; ref: number } | null {
  const triple = read_triple(seat.stats[cell]);
  const ref = isRecord(reference) ? finite(reference[cell]) : null;
  if (!triple || finite(triple[0]) === null || triple[2] <= 0 || ref === null) return null;
  return { k: triple[1], n: triple[2], ref };
}

export function popup_target(
  kind: PopupKind,
  seat: Seat,
  cell: string,
  definition: HudDefinition | null | undefined,
  context: PopupContext,
  reference: unknown,
): PopupTarget {
  const triple = read_triple(seat.stats[cell]);
  const hasValue = !!triple && finite(triple[0]) !== null;
  const stat =
    kind === 'results'
      ? `${seat.hands} hands`
      : `${stat_label(cell, definition)} ${format_value(cell, triple)}${hasValue ? ` · ${triple[1]}/${triple[2]}` : ''}`;
  const target: PopupTarget = {
    name: seat.opp ?? seat.name,
    label: seat.opp === undefined || seat.opp === seat.name ? seat.name : 'Anonymous',
    site: context.site,
    size: context.size,
    stat,
    spot: kind === 'preflop' ? preflop_spot(cell) : null,
    scale: scale_of(seat, cell, reference),
    postflop: kind === 'postflop' ? { ...seat.stats } : undefined,
    results: kind === 'results' ? true : undefined,
    variant: kind === 'results' ? context.variant : undefined,
  };
  for (const key of Object.keys(target) as (keyof PopupTarget)[]) if (target[key] === undefined) delete target[key];
  return target;
}

// ---- pickers ------------------------------------------------------------------------------------

export interface PickerOption {
  value: string;
  text: string;
  hint?: string;
}
export interface PickerSection {
  title: string;
  options: PickerOption[];
}
export type PickerColumn = PickerSection[];

export function picker_columns(serverStats: readonly string[], customStats: readonly CustomStat[]): PickerColumn[] {
  const first: PickerColumn = [
    {
      title: 'Player',
      options: [
        { value: 'name', text: 'Name' },
        { value: 'hands', text: 'Hands' },
        { value: 'stack', text: 'Stack (bb)' },
      ],
    },
  ];
  if (customStats.length > 0) {
    first.push({
      title: 'Custom stats',
      options: customStats.map((s) => ({ value: s.seq, text: s.label, ...(s.seq !== s.label ? { hint: s.seq } : {}) })),
    });
  }
  const catalogued = serverStats.filter((key) => stat_info(key) && !is_player_cell(key));
  const columns = GROUP_COLUMNS.map((groups) =>
    groups
      .map((group) => ({
        title: group,
        options: catalogued.filter((key) => stat_info(key)!.group === group).map((key) => ({ value: key, text: stat_info(key)!.label })),
      }))
      .filter((section) => section.options.length > 0),
  ).filter((column) => column.length > 0);
  return [first, ...columns];
}

// ---- panels -------------------------------------------------------------------------------------

export type PanelItem =
  | { kind: 'name'; text: string; colour: string }
  | { kind: 'hands'; text: string; colour: string; open: boolean }
  | { kind: 'stack'; text: string; colour: string }
  | { kind: 'sep'; cell: string }
  | { kind: 'text'; text: string; colour: string }
  | { kind: 'dash' }
  | { kind: 'slash' }
  | { kind: 'stat'; cell: string; title: string; label: string | null; value: string; colour: string; open: boolean };

/** The colour class of an item: the look's colour, else the sign of the seat's side for the cell. */
export function colour_class(cell: string, seat: Seat, definition?: HudDefinition | null): string {
  const color = definition?.looks?.[cell]?.color;
  if (color) return color === 'plain' ? '' : `hud-c-${color}`;
  const side = finite(seat.sides[cell]);
  if (side === null || side === 0) return '';
  return side > 0 ? 'hud-auto-hi' : 'hud-auto-lo';
}

export function panel_items(
  row: readonly string[],
  seat: Seat,
  definition: HudDefinition | null | undefined,
  clickable: (cell: string) => boolean,
): PanelItem[] {
  const items: PanelItem[] = [];
  let run: string[] = [];
  const closeRun = () => {
    if (run.length === 0) return;
    if (!(seat.hands > 0)) items.push({ kind: 'dash' });
    else {
      run.forEach((cell, i) => {
        if (i > 0) items.push({ kind: 'slash' });
        const triple = read_triple(seat.stats[cell]);
        const label = definition?.looks?.[cell]?.label ? short_label(cell, stat_label(cell, definition)) : null;
        items.push({
          kind: 'stat',
          cell,
          title: stat_title(cell, triple, definition),
          label,
          value: format_value(cell, triple),
          colour: colour_class(cell, seat, definition),
          open: clickable(cell),
        });
      });
    }
    run = [];
  };
  for (const cell of row) {
    const statistic = !is_player_cell(cell) && !is_separator(cell) && !is_text_cell(cell);
    if (statistic) {
      run.push(cell);
      continue;
    }
    closeRun();
    const colour = colour_class(cell, seat, definition);
    if (cell === 'name') items.push({ kind: 'name', text: seat.name, colour });
    else if (cell === 'hands') items.push({ kind: 'hands', text: seat.hands > 0 ? String(seat.hands) : '–', colour, open: clickable('hands') });
    else if (cell === 'stack') items.push({ kind: 'stack', text: seat.stack_bb === null ? '– bb' : `${format_bb(seat.stack_bb)} bb`, colour });
    else if (is_separator(cell)) items.push({ kind: 'sep', cell });
    else if (is_text_cell(cell)) {
      const value = definition?.texts?.[cell];
      if (value) items.push({ kind: 'text', text: value, colour });
    }
  }
  closeRun();
  return items;
}
