// The time filter of the data pages and its stored text form.
export type PeriodUnit = 'hours' | 'days' | 'weeks' | 'months' | 'years';
export type Period =
  | { kind: 'all' }
  | { kind: 'today' }
  | { kind: 'yesterday' }
  | { kind: 'last'; n: number; unit: PeriodUnit }
  | { kind: 'range'; from: string; to: string };

export const ALL_TIME: Period = { kind: 'all' };
const UNITS = new Set<string>(['hours', 'days', 'weeks', 'months', 'years']);

function isDate(text: string): boolean {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return false;
  const [, y, m, d] = match.map(Number) as [number, number, number, number];
  const date = new Date(y, m - 1, d);
  return date.getFullYear() === y && date.getMonth() === m - 1 && date.getDate() === d;
}

export function periodText(period: Period): string {
  switch (period.kind) {
    case 'all':
      return '';
    case 'today':
    case 'yesterday':
      return period.kind;
    case 'last':
      return `last-${period.n}-${period.unit}`;
    case 'range':
      return `${period.from}_${period.to}`;
  }
}

/** Reads a stored period; anything that does not read back as one is all time. */
export function parsePeriod(stored: unknown): Period {
  if (typeof stored !== 'string') return ALL_TIME;
  if (stored === 'today' || stored === 'yesterday') return { kind: stored };
  const last = /^last-([1-9]\d*)-(\w+)$/.exec(stored);
  if (last && UNITS.has(last[2]!)) return { kind: 'last', n: Number(last[1]), unit: last[2] as PeriodUnit };
  const range = /^(\d{4}-\d{2}-\d{2})_(\d{4}-\d{2}-\d{2})$/.exec(stored);
  if (range && isDate(range[1]!) && isDate(range[2]!) && range[1]! <= range[2]!) return { kind: 'range', from: range[1]!, to: range[2]! };
  return ALL_TIME;
}
