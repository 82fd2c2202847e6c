// The data pages' filters: the stored record, its defaults, the per-format memory, and the game
// scope the web service is asked about (variant and table sizes).

export interface PageFilters {
  format: string;
  card_game: string;
  table_size: string;
  pot_type: string;
  matchup: string;
  is_subject_ip: boolean | null;
  is_subject_pfr: boolean | null;
  subject_alias: string;
  opponent_alias: string;
  eff_stack_bucket: string;
  tournament_phase: string;
  stake_bucket: string;
  site: string;
  game_type: string;
  nb_flop_players: number;
  pf_facing: string;
  pf_action: string;
  has_showdown: boolean | null;
  /** Members stored by another version ride along unchanged. */
  [other: string]: unknown;
}

export const FILTERS_KEY = 'filters:database_v1';
export const FORMAT_MEMORY_KEY = 'filters:database_v1:by-format';

export const DEFAULT_FILTERS: Readonly<PageFilters> = Object.freeze({
  format: 'Cash',
  card_game: 'NLHE',
  table_size: '3MAX,6MAX,9MAX',
  pot_type: '',
  matchup: '',
  is_subject_ip: null,
  is_subject_pfr: null,
  subject_alias: '',
  opponent_alias: 'ALL',
  eff_stack_bucket: '80-120bb',
  tournament_phase: '',
  stake_bucket: '',
  site: '',
  game_type: 'No Ante',
  nb_flop_players: 2,
  pf_facing: '',
  pf_action: '',
  has_showdown: null,
});

type Kind = 'text' | 'flag' | 'integer';
const KINDS: Record<string, Kind> = {
  format: 'text',
  card_game: 'text',
  table_size: 'text',
  pot_type: 'text',
  matchup: 'text',
  is_subject_ip: 'flag',
  is_subject_pfr: 'flag',
  subject_alias: 'text',
  opponent_alias: 'text',
  eff_stack_bucket: 'text',
  tournament_phase: 'text',
  stake_bucket: 'text',
  site: 'text',
  game_type: 'text',
  nb_flop_players: 'integer',
  pf_facing: 'text',
  pf_action: 'text',
  has_showdown: 'flag',
};

function fits(kind: Kind, value: unknown): boolean {
  if (kind === 'text') return typeof value === 'string';
  if (kind === 'flag') return value === null || typeof value === 'boolean';
  return Number.isSafeInteger(value);
}

export const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value) && Object.getPrototypeOf(value) === Object.prototype;

/**
 * The stored record laid over the defaults, member by member. Only a plain object is read; a
 * known member of the wrong type keeps its default; unknown members ride along.
 */
export function readStoredFilters(stored: unknown): PageFilters {
  const filters: PageFilters = { ...DEFAULT_FILTERS };
  if (!isPlainObject(stored)) return filters;
  for (const [key, value] of Object.entries(stored)) {
    if (key === '__proto__') continue;
    const kind = KINDS[key];
    if (kind === undefined || fits(kind, value)) filters[key] = value;
  }
  return filters;
}

// --- game scope ---------------------------------------------------------------------------------

const entries = (text: string) =>
  text
    .split(',')
    .map((part) => part.trim())
    .filter((part) => part !== '');

export const isTournamentFormat = (format: string) => (entries(format)[0] ?? '').toUpperCase() === 'MTT';

/** "CASH_NLHE", "MTT_NLHE,MTT_PLO", …: one name per chosen game. */
export function variantOf(filters: Pick<PageFilters, 'format' | 'card_game'>): string {
  const word = isTournamentFormat(filters.format) ? 'MTT' : 'CASH';
  const chosen = entries(filters.card_game);
  const games = (chosen.length > 0 ? chosen : ['NLHE', 'PLO']).map((game) => (game === 'PLO' ? 'PLO' : 'NLHE'));
  return [...new Set(games)].map((game) => `${word}_${game}`).join(',');
}

export const isTournamentVariant = (variant: string) => variant.startsWith('MTT');

export const SIZES = ['HU', '3MAX', '6MAX', '8MAX', '9MAX'] as const;
export const fullRing = (tournament: boolean) => (tournament ? '8MAX' : '9MAX');

/** The table sizes asked for, in the fixed order; "All" asks for every size but heads-up. */
export function tableSizesOf(filters: Pick<PageFilters, 'format' | 'table_size'>): string {
  const tournament = isTournamentFormat(filters.format);
  const ring = fullRing(tournament);
  const taken = filters.table_size === '' ? `3MAX,6MAX,${ring}` : filters.table_size;
  const chosen = new Set(entries(taken).map((size) => (size.toUpperCase() === '8MAX' || size.toUpperCase() === '9MAX' ? ring : size.toUpperCase())));
  const kept = SIZES.filter((size) => chosen.has(size));
  return kept.length > 0 ? kept.join(',') : taken;
}

// --- per-format memory --------------------------------------------------------------------------

export interface FormatChoice {
  card_game: string;
  table_size: string;
  eff_stack_bucket: string;
}
/**
 * The per-format memory, member per format name. Members this page cannot read are kept as they
 * were stored, so writing the memory back never drops them.
 */
export type FormatMemory = Record<string, unknown>;

const BUILT_IN: Record<string, Partial<FormatChoice>> = {
  Cash: { card_game: 'NLHE', table_size: '6MAX', eff_stack_bucket: '80-120bb' },
  MTT: { card_game: 'NLHE', table_size: '8MAX', eff_stack_bucket: '45-60bb,36-45bb,27-36bb' },
};
const PAGE_DEFAULT: Record<string, Partial<FormatChoice>> = {
  MTT: { table_size: '3MAX,6MAX,8MAX' },
};
const CHOICE_FIELDS = ['card_game', 'table_size', 'eff_stack_bucket'] as const;

/** A stored memory as an object of its own (anything but a plain object is no memory). */
export function readFormatMemory(stored: unknown): FormatMemory {
  const memory: FormatMemory = {};
  if (!isPlainObject(stored)) return memory;
  for (const [format, value] of Object.entries(stored)) if (format !== '__proto__') memory[format] = value;
  return memory;
}

/** The readable fields of a format's remembered choice. */
function rememberedChoice(memory: FormatMemory, format: string): Partial<FormatChoice> {
  const value = Object.hasOwn(memory, format) ? memory[format] : undefined;
  const choice: Partial<FormatChoice> = {};
  if (!isPlainObject(value)) return choice;
  for (const field of CHOICE_FIELDS) if (typeof value[field] === 'string') choice[field] = value[field];
  return choice;
}

const pick = (filters: FormatChoice): FormatChoice => ({
  card_game: filters.card_game,
  table_size: filters.table_size,
  eff_stack_bucket: filters.eff_stack_bucket,
});

/** What a format starts with: the defaults, the format's own values, then what was last used. */
export function formatDefaults(format: string, memory: FormatMemory): FormatChoice {
  return { ...pick(DEFAULT_FILTERS), ...BUILT_IN[format], ...PAGE_DEFAULT[format], ...rememberedChoice(memory, format) };
}

/** Choosing the other format brings its own card game, sizes and stack buckets; nothing else changes. */
export function switchFormat(filters: PageFilters, format: string, memory: FormatMemory): PageFilters {
  if (filters.format === format) return filters;
  return { ...filters, format, ...formatDefaults(format, memory) };
}

/** The memory with the current format's choice, or null when it already holds exactly that. */
export function remember(memory: FormatMemory, filters: PageFilters): FormatMemory | null {
  if (entries(filters.format).length !== 1) return null;
  const choice = pick(filters);
  const known = rememberedChoice(memory, filters.format);
  if (CHOICE_FIELDS.every((field) => known[field] === choice[field])) return null;
  return { ...memory, [filters.format]: choice };
}

/** Formats remembered before the stored memory arrived, laid over it. */
export function mergeMemory(stored: FormatMemory, early: FormatMemory): FormatMemory {
  return { ...stored, ...early };
}
