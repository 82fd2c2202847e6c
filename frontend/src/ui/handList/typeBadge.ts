// The player-type badge: the pictures are not shipped, so a dot in the type's family colour
// stands for each type.
export interface BadgeLook {
  kind: 'hero' | 'dot' | 'anyone';
  colour: string;
  opacity: number;
  title: string;
}

const FAMILIES: Array<[RegExp, string]> = [
  [/^REGFISH/, '245, 158, 11'],
  [/^REG(_|$)/, '168, 85, 247'],
  [/^FISH(_|$)/, '52, 211, 153'],
];

/** Each alias of a list, split at "_", each part capitalised and joined by " · "; the aliases joined by ", ". */
export function aliasTitle(alias: string): string {
  const parts = alias
    .split(',')
    .map((a) => a.trim())
    .filter((a) => a !== '');
  if (parts.length === 0) return 'Alias unknown';
  return parts
    .map((a) =>
      a
        .split('_')
        .filter((p) => p !== '')
        .map((p) => p.charAt(0).toUpperCase() + p.slice(1).toLowerCase())
        .join(' · '),
    )
    .join(', ');
}

export function badgeLook(value: string): BadgeLook {
  const type = (value.split(',')[0] ?? '').trim().toUpperCase();
  if (type === 'HERO') return { kind: 'hero', colour: '251, 78, 4', opacity: 1, title: 'Hero' };
  if (type === '') return { kind: 'anyone', colour: '148, 163, 184', opacity: 1, title: 'Anyone' };
  const family = FAMILIES.find(([pattern]) => pattern.test(type))?.[1] ?? '148, 163, 184';
  return { kind: 'dot', colour: family, opacity: type.includes('_') ? 0.55 : 0.8, title: aliasTitle(value) };
}
