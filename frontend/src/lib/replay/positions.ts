// Position names at a table of a given size, first to act preflop first.

export const POSITION_TABLE: Record<number, string[]> = {
  2: ['BTN', 'BB'],
  3: ['BTN', 'SB', 'BB'],
  4: ['CO', 'BTN', 'SB', 'BB'],
  5: ['HJ', 'CO', 'BTN', 'SB', 'BB'],
  6: ['LJ', 'HJ', 'CO', 'BTN', 'SB', 'BB'],
  7: ['UTG', 'LJ', 'HJ', 'CO', 'BTN', 'SB', 'BB'],
  8: ['UTG', 'UTG1', 'LJ', 'HJ', 'CO', 'BTN', 'SB', 'BB'],
  9: ['UTG', 'UTG1', 'UTG2', 'LJ', 'HJ', 'CO', 'BTN', 'SB', 'BB'],
  10: ['UTG', 'UTG1', 'UTG2', 'UTG3', 'LJ', 'HJ', 'CO', 'BTN', 'SB', 'BB'],
};

/** "bu" is BTN, "UTG + 2" is UTG2. */
export function normalPosition(name: string): string {
  const upper = name.trim().toUpperCase();
  if (upper === 'BU') return 'BTN';
  const utg = /^UTG ?\+ ?(\d+)$/.exec(upper);
  return utg ? `UTG${utg[1]}` : upper;
}

/** As players read it: UTG2 is "UTG+2". */
export function longPosition(position: string): string {
  const utg = /^UTG(\d+)$/.exec(position);
  return utg ? `UTG+${utg[1]}` : position;
}

/** On a seat plate: "U+2" where the long form would not fit. */
export function platePosition(position: string): string {
  const long = longPosition(position);
  const utg = /^UTG\+(\d+)$/.exec(long);
  return utg && long.length > 3 ? `U+${utg[1]}` : long;
}

/** Names counted from the seat after the button (the button itself last). */
export function positionsFromButton(count: number): string[] {
  if (count === 2) return ['BB', 'BTN'];
  const row = POSITION_TABLE[count];
  if (!row) return [];
  return ['SB', 'BB', ...row.slice(0, -2)];
}

/** The order of a position at a table of that many players (unknown ones after all known). */
export function positionRank(position: string, players: number): number {
  const row = POSITION_TABLE[players] ?? POSITION_TABLE[10];
  const at = row.indexOf(normalPosition(position));
  return at < 0 ? row.length : at;
}
