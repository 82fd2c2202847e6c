// Line statistics: a HUD cell that names a line of play ("RC-B") instead of a catalogue key,
// optionally narrowed by conditions ("@pos:BTN|CO;stack:80-120bb"). The web service computes the
// values; the pages recognise such cells, take them apart, put them together and describe them.

export type ConditionKey = 'pos' | 'vs' | 'stack' | 'size';
export type Conditions = Partial<Record<ConditionKey, string[]>>;

export interface ParsedCell {
  line: string;
  when: Conditions;
}

export type PreflopScenario = 'UNOPENED' | 'VS_ISO' | 'VS_OPEN' | 'VS_3BET' | 'VS_4BET' | 'VS_5BET';
export type PreflopAction = 'fold' | 'call' | 'raise';

export interface PreflopSpot {
  scenario: PreflopScenario;
  action?: PreflopAction;
}

export const CONDITION_KEYS: readonly ConditionKey[] = ['pos', 'vs', 'stack', 'size'];

/** Positions in table order. */
export const POSITIONS = ['UTG', 'UTG1', 'UTG2', 'LJ', 'HJ', 'CO', 'BTN', 'SB', 'BB'] as const;

const SIZE_POSITIONS: Record<string, readonly string[]> = {
  HU: ['BTN', 'BB'],
  '3MAX': ['BTN', 'SB', 'BB'],
  '6MAX': ['LJ', 'HJ', 'CO', 'BTN', 'SB', 'BB'],
};

export interface BucketGroup {
  label: string;
  buckets: readonly string[];
}

export const STACK_GROUPS: readonly BucketGroup[] = [
  { label: '≤18bb', buckets: ['0-8bb', '8-13bb', '13-18bb'] },
  { label: '18–45bb', buckets: ['18-27bb', '27-36bb', '36-45bb'] },
  { label: '45–80bb', buckets: ['45-60bb', '60-80bb'] },
  { label: '80–120bb', buckets: ['80-120bb'] },
  { label: '120bb+', buckets: ['120-150bb', '150bb+'] },
];

export const SIZE_GROUPS: readonly BucketGroup[] = [
  { label: 'Small', buckets: ['10', '25', '33', '50'] },
  { label: 'Large', buckets: ['66', '75', '85', '100'] },
  { label: 'Overbet', buckets: ['125', '150', '200', '300+'] },
];

export const STREETS = ['Preflop', 'Flop', 'Turn', 'River'] as const;

const LINE_PATTERN = /^[FXCBR-]*[FXCBR]$/;

const linePart = (cell: string) => cell.split('@')[0] ?? '';
const count = (text: string, letters: string) => [...text].filter((c) => letters.includes(c)).length;

export function is_line_stat(cell: unknown): boolean {
  if (typeof cell !== 'string') return false;
  return linePart(cell)
    .split(',')
    .every((line) => LINE_PATTERN.test(line));
}

export function parse_cell(cell: string): ParsedCell {
  const [line = '', conditions] = cell.split('@');
  const when: Conditions = {};
  if (conditions !== undefined) {
    for (const item of conditions.split(';')) {
      const colon = item.indexOf(':');
      if (colon < 0) continue;
      const key = item.slice(0, colon);
      const values = (item.slice(colon + 1).split(':')[0] ?? '').split('|').filter((v) => v !== '');
      if (!(CONDITION_KEYS as readonly string[]).includes(key) || values.length === 0) continue;
      when[key as ConditionKey] = values;
    }
  }
  return { line, when };
}

export function compose_cell(line: string, when: Conditions): string {
  const items = CONDITION_KEYS.filter((key) => (when[key]?.length ?? 0) > 0).map((key) => `${key}:${when[key]!.join('|')}`);
  return items.length === 0 ? line : `${line}@${items.join(';')}`;
}

export function positions_for(tableSize: string): string[] {
  const pieces = tableSize
    .split(',')
    .map((p) => p.trim().toUpperCase())
    .filter((p) => p !== '');
  if (pieces.length === 0 || pieces.some((p) => !(p in SIZE_POSITIONS))) return [...POSITIONS];
  const wanted = new Set(pieces.flatMap((p) => SIZE_POSITIONS[p]));
  return POSITIONS.filter((p) => wanted.has(p));
}

/** A group counts as picked when every one of its buckets is in the list. */
export const group_picked = (group: BucketGroup, values: readonly string[] | undefined) => group.buckets.every((b) => values?.includes(b) ?? false);

export function faces_bet(line: string): boolean {
  const first = line.split(',')[0] ?? '';
  const last = first.slice(first.lastIndexOf('-') + 1);
  return first.includes('-') && /[FCR]$/.test(last) && /[BR]/.test(last.slice(0, -1));
}

function preflopDescription(before: string, decision: string): string {
  const raises = count(before, 'BR');
  const limped = before.includes('C') && raises === 0;
  switch (decision) {
    case 'R':
      if (raises === 0) return limped ? 'Iso-raise' : 'Open raise';
      return raises === 1 ? '3-Bet' : `${raises + 2}-Bet`;
    case 'C':
      if (raises === 0) return 'Limp';
      return raises === 1 ? 'Call open' : `Call ${raises + 1}-Bet`;
    case 'F':
      if (raises === 0) return limped ? 'Fold vs limp' : 'Fold unopened';
      return raises === 1 ? 'Fold to open' : `Fold to ${raises + 1}-Bet`;
    default:
      return 'Check (BB)';
  }
}

function postflopDescription(street: string, before: string, decision: string): string {
  const raises = count(before, 'BR');
  switch (decision) {
    case 'B':
      return before.includes('X') ? `${street} bet vs check` : `${street} bet`;
    case 'X':
      if (raises > 0) return `${street} check`;
      return before.includes('X') ? `${street} check back` : `${street} check`;
    case 'R':
      return raises > 1 ? `${street} re-raise` : `${street} raise`;
    case 'C':
      return raises > 1 ? `${street} call raise` : `${street} call bet`;
    default:
      return raises > 1 ? `${street} fold to raise` : `${street} fold to bet`;
  }
}

function lineDescription(line: string): string {
  const first = line.split(',')[0] ?? '';
  if (first === '') return '';
  const street = Math.min(count(first, '-'), 3);
  const last = first.slice(first.lastIndexOf('-') + 1);
  const decision = last.slice(-1);
  const before = last.slice(0, -1);
  if (decision === '') return '';
  return street === 0 ? preflopDescription(before, decision) : postflopDescription(STREETS[street], before, decision);
}

function conditionsText(when: Conditions): string {
  const picked = (groups: readonly BucketGroup[], values: string[] | undefined) =>
    groups
      .filter((g) => group_picked(g, values))
      .map((g) => g.label)
      .join(', ');
  return [when.pos?.join('/') ?? '', when.vs?.length ? `vs ${when.vs.join('/')}` : '', picked(STACK_GROUPS, when.stack), picked(SIZE_GROUPS, when.size)]
    .filter((part) => part !== '')
    .join(' · ');
}

export function line_label(cell: string): string {
  const { line, when } = parse_cell(cell);
  return [lineDescription(line), conditionsText(when)].filter((part) => part !== '').join(' · ');
}

const CATALOGUE_SPOTS: Record<string, PreflopSpot> = {
  threeb_pct: { scenario: 'VS_OPEN', action: 'raise' },
  squeeze_pct: { scenario: 'VS_OPEN', action: 'raise' },
  fourbet_pct: { scenario: 'VS_3BET', action: 'raise' },
  fold_to_3bet_pct: { scenario: 'VS_3BET', action: 'fold' },
  limp_pct: { scenario: 'UNOPENED' },
};

const ACTIONS: Record<string, PreflopAction> = { F: 'fold', C: 'call', R: 'raise' };

function lineSpot(line: string): PreflopSpot | null {
  if (line.includes('-')) return null;
  const head = line.slice(0, -1);
  const raises = count(head, 'R');
  let scenario: PreflopScenario;
  if (raises === 0) {
    if (head.includes('C')) return null;
    scenario = 'UNOPENED';
  } else if (raises === 1) scenario = head.startsWith('C') ? 'VS_ISO' : 'VS_OPEN';
  else if (raises === 2) scenario = 'VS_3BET';
  else if (raises === 3) scenario = 'VS_4BET';
  else scenario = 'VS_5BET';
  const action = ACTIONS[line.slice(-1)];
  return scenario === 'UNOPENED' || !action ? { scenario } : { scenario, action };
}

export function preflop_spot(cell: string): PreflopSpot | null {
  if (!is_line_stat(cell)) {
    const spot = CATALOGUE_SPOTS[cell];
    return spot ? { ...spot } : null;
  }
  const spots = linePart(cell).split(',').map(lineSpot);
  const first = spots[0];
  if (!first) return null;
  const same = spots.every((s) => s !== null && s.scenario === first.scenario && s.action === first.action);
  return same ? first : null;
}
