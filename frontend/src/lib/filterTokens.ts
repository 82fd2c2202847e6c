// What the filter bar's tokens show, and the rules of its lists of choices. Pure: the bar's
// components only draw what these give.
import { fullRing, isTournamentFormat, SIZES, type PageFilters } from './filters';
import { unitOf } from './numberText';

export interface TokenOption {
  value: string;
  label: string;
  hint?: string;
  sublabel?: string;
}

/** Several chosen values: the labels joined by "·" while that stays short, else the first and a count. */
export function severalText(labels: string[]): string {
  const joined = labels.join('·');
  if (joined.length <= 12) return joined;
  return `${labels[0]} +${labels.length - 1}`;
}

const split = (text: string) =>
  text
    .split(',')
    .map((part) => part.trim())
    .filter((part) => part !== '');

// --- format ---

export const FORMAT_OPTIONS: TokenOption[] = [
  { value: 'Cash', label: 'Cash' },
  { value: 'MTT', label: 'MTT' },
];
export const formatText = (format: string) => format.toUpperCase();

// --- card game ---

export const GAME_OPTIONS: TokenOption[] = [
  { value: 'NLHE', label: 'NLHE' },
  { value: 'PLO', label: 'PLO4' },
];
/** Both games: never stored empty. */
export const ALL_GAMES = 'NLHE,PLO';

export function cardGameValues(cardGame: string): string[] {
  return split(cardGame);
}

export function cardGameText(cardGame: string): string {
  const values = cardGameValues(cardGame);
  const labels = (values.length > 0 ? values : ['NLHE', 'PLO']).map((value) => GAME_OPTIONS.find((option) => option.value === value)?.label ?? value);
  return labels.length === 1 ? labels[0] : severalText(labels);
}

// --- table size ---

const PLAYERS: Record<string, [number, number]> = { HU: [2, 2], '3MAX': [3, 3], '6MAX': [4, 6], '8MAX': [7, 9], '9MAX': [7, 9] };
const HINTS: Record<string, string> = { HU: '2p', '3MAX': '3p', '6MAX': '4-6p', '8MAX': '7-9p', '9MAX': '7-9p' };

export function tableSizeOptions(tournament: boolean): TokenOption[] {
  return ['HU', '3MAX', '6MAX', fullRing(tournament)].map((size) => ({ value: size, label: size, hint: HINTS[size] }));
}

export function tableSizeValues(tableSize: string): string[] {
  return split(tableSize).map((size) => size.toUpperCase());
}

export function tableSizeText(tableSize: string): string {
  const sizes = tableSizeValues(tableSize);
  if (sizes.length === 0) return 'All';
  if (sizes.length === 1) return sizes[0];
  if (sizes.some((size) => !(SIZES as readonly string[]).includes(size))) return severalText(sizes);
  const ranges = sizes.map((size) => [...PLAYERS[size]] as [number, number]).sort((a, b) => a[0] - b[0]);
  const merged: Array<[number, number]> = [];
  for (const [start, end] of ranges) {
    const last = merged[merged.length - 1];
    if (last && start <= last[1] + 1) last[1] = Math.max(last[1], end);
    else merged.push([start, end]);
  }
  return `${merged.map(([a, b]) => (a === b ? `${a}` : `${a}-${b}`)).join(', ')} players`;
}

// --- site ---

export interface GameEntry {
  site: string;
  hand_count: number;
}

/** The games list of a reply: entries with a text site; a count that is not a number counts 0. */
export function readGames(reply: unknown): GameEntry[] {
  const games = typeof reply === 'object' && reply !== null ? (reply as { games?: unknown }).games : undefined;
  if (!Array.isArray(games)) return [];
  const out: GameEntry[] = [];
  for (const game of games) {
    if (typeof game !== 'object' || game === null) continue;
    const { site, hand_count: count } = game as { site?: unknown; hand_count?: unknown };
    if (typeof site !== 'string') continue;
    out.push({ site, hand_count: typeof count === 'number' && Number.isFinite(count) ? count : 0 });
  }
  return out;
}

/** One option per site, its hands summed, most hands first (ties keep the list's order). */
export function siteOptions(games: GameEntry[]): TokenOption[] {
  const sums = new Map<string, number>();
  for (const game of games) sums.set(game.site, (sums.get(game.site) ?? 0) + game.hand_count);
  return [...sums]
    .map(([site, sum], index) => ({ site, sum, index }))
    .sort((a, b) => b.sum - a.sum || a.index - b.index)
    .map(({ site, sum }) => ({ value: site, label: site, sublabel: compactCount(sum) }));
}

export function siteText(selection: string[]): string {
  if (selection.length === 0) return 'All sites';
  if (selection.length === 1) return selection[0];
  return `${selection.length} sites`;
}

// --- counts ---

/** 1.2M, 12k, 999. */
export function compactCount(value: number): string {
  if (!Number.isFinite(value)) return '—';
  if (Math.abs(value) >= 1_000_000) return `${(value / 1_000_000).toFixed(1)}M`;
  if (Math.abs(value) >= 1000) return `${Math.round(value / 1000)}k`;
  return String(value);
}

export const handsTotalText = (total: number | null) => (total === null || total === 0 ? null : `${compactCount(total)} ${unitOf(total, 'hand')}`);

// --- lists of several choices ---

/** What a list shows ticked: the choice, or every row while nothing is chosen (unless "All" cleared the ticks). */
export function tickedValues(choice: string[], all: string[], cleared: boolean): Set<string> {
  if (choice.length > 0) return new Set(choice);
  return cleared ? new Set() : new Set(all);
}

/** A choice that holds every option (or none) is "all", committed as nothing chosen. */
export function normalChoice(choice: string[], all: string[]): string[] {
  const kept = all.filter((value) => choice.includes(value));
  const unknown = choice.filter((value) => !all.includes(value));
  if (unknown.length === 0 && (kept.length === 0 || kept.length === all.length)) return [];
  return [...kept, ...unknown];
}

/** A click on an option's text: that option alone, or all again when it already was the only one. */
export function clickOption(choice: string[], value: string): string[] {
  return choice.length === 1 && choice[0] === value ? [] : [value];
}

/** A click on an option's box (or with a modifier): toggles it; nothing chosen counts as everything. */
export function toggleOption(choice: string[], value: string, all: string[], cleared: boolean): string[] {
  const base = choice.length > 0 ? choice : cleared ? [] : all;
  const next = base.includes(value) ? base.filter((v) => v !== value) : [...base, value];
  return normalChoice(next, all);
}

/** Filter tokens, muted while they show their default. */
export function isMutedTableSize(tableSize: string): boolean {
  return tableSizeValues(tableSize).length === 0;
}

export const isTournament = (filters: Pick<PageFilters, 'format'>) => isTournamentFormat(filters.format);
