// The rows of the opponent's postflop table and the widths of its columns.

export interface PostflopRow {
  id: string;
  label: string;
  /** The label on one line, for a child "Bet IP". */
  statLabel: string;
  keys: [string | null, string | null, string | null];
  tooltip: string;
  headsUpOnly: boolean;
  children: PostflopRow[];
}

type Spec = [label: string, keys: [string | null, string | null, string | null], tooltip: string, children?: Spec[]];

const IP = 'In position';
const OOP = 'Out of position';
const sided = (prefix: (street: string) => string): Spec[] => [
  ['IP', [prefix('flop') + '_ip_pct', prefix('turn') + '_ip_pct', prefix('river') + '_ip_pct'], IP],
  ['OOP', [prefix('flop') + '_oop_pct', prefix('turn') + '_oop_pct', prefix('river') + '_oop_pct'], OOP],
];

const SPECS: Spec[] = [
  ['Bet', ['flop_bet_pct', 'turn_bet_pct', 'river_bet_pct'], 'Bets when nobody has bet yet', sided((s) => `${s}_bet`)],
  ['C-Bet', ['cbet_pct', 'cbet_turn_pct', 'cbet_river_pct'], 'Preflop raiser bets\nTurn, river: after betting the street before'],
  ['Raise', ['flop_raise_pct', 'turn_raise_pct', 'river_raise_pct'], 'Raises facing a bet', sided((s) => `${s}_raise`)],
  ['Fold', ['flop_fold_pct', 'turn_fold_pct', 'river_fold_pct'], 'Folds facing a bet', sided((s) => `${s}_fold`)],
  [
    'Bet vs\nMissed C-Bet',
    ['bvmc_flop_pct', 'bvmc_turn_pct', 'bvmc_river_pct'],
    'Bets after the preflop raiser checks\nHeads-up pots only',
    [
      ['IP', ['bvmc_flop_ip_pct', 'bvmc_turn_ip_pct', 'bvmc_river_ip_pct'], IP],
      ['OOP', [null, 'bvmc_turn_oop_pct', 'bvmc_river_oop_pct'], `${OOP}\nNo flop: out of position acts first`],
    ],
  ],
  ['Donk Bet', ['donk_flop_pct', 'donk_turn_pct', 'donk_river_pct'], 'Out of position, bets into the last aggressor\nHeads-up pots only'],
];

const headsUpOnly = (keys: (string | null)[]) => keys.every((k) => k === null || k.startsWith('bvmc_') || k.startsWith('donk_'));

function build(spec: Spec, parent: PostflopRow | null): PostflopRow {
  const [label, keys, tooltip, children = []] = spec;
  const statLabel = parent ? `${parent.statLabel} ${label}` : label.replace('\n', ' ');
  const row: PostflopRow = {
    id: parent ? `${parent.id}/${label}` : label.replace('\n', ' '),
    label,
    statLabel,
    keys,
    tooltip,
    headsUpOnly: headsUpOnly(keys),
    children: [],
  };
  row.children = children.map((child) => build(child, row));
  return row;
}

export const POSTFLOP_ROWS: readonly PostflopRow[] = SPECS.map((spec) => build(spec, null));

const keysOf = (row: PostflopRow): string[] => [...row.keys, ...row.children.flatMap(keysOf)].filter((k): k is string => k !== null);

/** With only rows with data: a top-level row whose keys or children's keys are present (even null). */
export function shown_rows(values: Record<string, unknown>, onlyWithData: boolean): PostflopRow[] {
  if (!onlyWithData) return [...POSTFLOP_ROWS];
  return POSTFLOP_ROWS.filter((row) => keysOf(row).some((key) => key in values));
}

export interface PostflopLayout {
  track: number;
  label: number;
  street: number;
  table: number;
}

export function postflop_layout(width: number): PostflopLayout {
  const a = (width - 426) / 3;
  const track = a >= 64 ? Math.floor(a) : 64;
  const label = a >= 64 ? 160 + (width - 426 - 3 * track) : 160;
  const street = track + 88;
  return { track, label, street, table: label + 3 * street + 2 };
}
