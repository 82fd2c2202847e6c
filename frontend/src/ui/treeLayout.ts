// The tree table's layout rules: column widths as shares of the card, and the depth controls.

/** Shares of the table width (the card's, at least `minWidth`), the first column taking what rounding leaves. */
export function columnWidths(cardWidth: number, shares: number[], minWidth = 900): number[] {
  const width = Math.max(cardWidth, minWidth);
  const rest = shares.slice(1).map((s) => Math.round(width * s));
  return [width - rest.reduce((a, b) => a + b, 0), ...rest];
}

export interface TreeShape<T> {
  getId: (row: T) => string;
  getChildren: (row: T) => T[];
}

/** The deepest level a row sits at (0 without children), at most 3. */
export function deepestLevel<T>(rows: T[], shape: TreeShape<T>, level = 0): number {
  let deepest = level;
  for (const row of rows) {
    const children = shape.getChildren(row);
    if (children.length > 0) deepest = Math.max(deepest, deepestLevel(children, shape, level + 1));
  }
  return Math.min(deepest, 3);
}

/** The ids of every row with children above a level: what "open down to that level" opens. */
export function openDownTo<T>(rows: T[], shape: TreeShape<T>, depth: number, level = 0, into: Record<string, boolean> = {}): Record<string, boolean> {
  if (level >= depth) return into;
  for (const row of rows) {
    const children = shape.getChildren(row);
    if (children.length === 0) continue;
    into[shape.getId(row)] = true;
    openDownTo(children, shape, depth, level + 1, into);
  }
  return into;
}

/** The next sort of a header: ascending, then descending, then none. */
export function nextSort(current: { id: string; desc: boolean } | null, id: string): { id: string; desc: boolean } | null {
  if (!current || current.id !== id) return { id, desc: false };
  if (!current.desc) return { id, desc: true };
  return null;
}
