// The tree table's lines: which records are shown, in which order and at which depth. A sessions
// list holds ten thousand rows, of which a screenful is drawn: the lines are plain records and
// depths, so a table row object is made only for a line that is drawn. Sorting reads each
// sibling's value once per list and column, and keeps both directions' orders for the next time.

/** What a sortable column sorts by: numbers by value, texts in the locale's order. */
export type SortValue<T> = (row: T) => number | string;

const collator = new Intl.Collator();
const compareValues = (a: number | string, b: number | string) =>
  typeof a === 'number' && typeof b === 'number' ? a - b : collator.compare(String(a), String(b));

/** The values of a list of siblings under one column, and the orders already worked out from them. */
interface SortedSiblings {
  /** Set when every value is a number; NaN reads as the lowest. */
  numbers: Float64Array | null;
  /** Set when some value is a text. */
  values: Array<number | string> | null;
  /** What said which rows are pinned, and how many come first. */
  pinned: (row: never) => boolean;
  pins: number;
  ascending: Uint32Array;
  descending: Uint32Array | null;
}

// Kept per list of siblings and per column's value function: a sort that comes back to a column,
// or only turns its direction, reads no value again. A new list (new data) starts over.
const sortedLists = new WeakMap<object, WeakMap<SortValue<never>, SortedSiblings>>();

function sortSiblings<T>(rows: readonly T[], value: SortValue<T>, pinned: (row: T) => boolean): SortedSiblings {
  const n = rows.length;
  // Numbers go straight into a typed array; the first text turns every value into a list of values.
  let numbers: Float64Array | null = new Float64Array(n);
  let values: Array<number | string> | null = null;
  const pinnedAt = new Uint8Array(n);
  let pins = 0;
  for (let i = 0; i < n; i += 1) {
    const v = value(rows[i]);
    if (numbers && typeof v === 'number') numbers[i] = Number.isNaN(v) ? -Infinity : v;
    else {
      if (numbers) {
        values = Array.from(numbers.subarray(0, i));
        numbers = null;
      }
      values!.push(v);
    }
    if (pinned(rows[i])) {
      pinnedAt[i] = 1;
      pins += 1;
    }
  }
  // Pinned rows first, in their order; the others after them, sorted below.
  const order = new Uint32Array(n);
  for (let i = 0, p = 0, k = pins; i < n; i += 1) {
    if (pinnedAt[i]) order[p++] = i;
    else order[k++] = i;
  }
  const rest = order.subarray(pins);
  if (numbers) {
    const keys = numbers;
    rest.sort((a, b) => keys[a] - keys[b] || a - b);
  } else {
    const texts = values!;
    rest.sort((a, b) => compareValues(texts[a], texts[b]) || a - b);
  }
  return { numbers, values, pinned, pins, ascending: order, descending: null };
}

/** The descending order from the ascending one: runs of equal values reversed as blocks, so equal rows keep their order. */
function descendingOf(sorted: SortedSiblings): Uint32Array {
  const { ascending, pins, numbers, values } = sorted;
  const same = numbers ? (a: number, b: number) => numbers[a] === numbers[b] : (a: number, b: number) => compareValues(values![a], values![b]) === 0;
  const order = new Uint32Array(ascending.length);
  order.set(ascending.subarray(0, pins));
  let at = pins;
  for (let end = ascending.length; end > pins;) {
    let start = end - 1;
    while (start > pins && same(ascending[start - 1], ascending[start])) start -= 1;
    order.set(ascending.subarray(start, end), at);
    at += end - start;
    end = start;
  }
  return order;
}

/**
 * Positions in `rows` in sorted order: pinned rows first whatever the direction, the others by
 * their value, equal rows in their order.
 */
export function siblingOrder<T>(rows: readonly T[], value: SortValue<T>, desc: boolean, pinned: (row: T) => boolean): Uint32Array {
  let byColumn = sortedLists.get(rows);
  if (!byColumn) sortedLists.set(rows, (byColumn = new WeakMap()));
  let sorted = byColumn.get(value);
  if (!sorted || sorted.pinned !== pinned) {
    sorted = sortSiblings(rows, value, pinned);
    byColumn.set(value, sorted);
  }
  if (!desc) return sorted.ascending;
  return (sorted.descending ??= descendingOf(sorted));
}

/** The shown lines of a tree, in the order drawn: each record, its depth, its place among its siblings as given, and its parent's line (-1 for a top row). */
export interface TreeLines<T> {
  records: readonly T[];
  depths: ArrayLike<number>;
  indexes: ArrayLike<number>;
  parents: ArrayLike<number>;
}

/**
 * The top rows and, under each open row, its children; each list of siblings in `order` when
 * given (positions in the list), else as given.
 */
export function openLines<T>(
  rows: readonly T[],
  getChildren: (row: T) => readonly T[],
  isOpen: ((row: T) => boolean) | null,
  order: ((siblings: readonly T[]) => ArrayLike<number>) | null,
): TreeLines<T> {
  const top = order && rows.length > 1 ? order(rows) : null;
  if (!isOpen) {
    // Nothing open, the common case of a long list: the top rows alone, made without growing lists.
    const n = rows.length;
    const records = top ? new Array<T>(n) : rows;
    const indexes = top ?? new Uint32Array(n);
    for (let k = 0; k < n; k += 1) {
      if (top) (records as T[])[k] = rows[top[k]];
      else (indexes as Uint32Array)[k] = k;
    }
    return { records, depths: new Uint8Array(n), indexes, parents: new Int32Array(n).fill(-1) };
  }
  const records: T[] = [];
  const depths: number[] = [];
  const indexes: number[] = [];
  const parents: number[] = [];
  const walk = (siblings: readonly T[], positions: ArrayLike<number> | null, depth: number, parent: number) => {
    for (let k = 0; k < siblings.length; k += 1) {
      const index = positions ? positions[k] : k;
      const row = siblings[index];
      const line = records.length;
      records.push(row);
      depths.push(depth);
      indexes.push(index);
      parents.push(parent);
      if (isOpen(row)) {
        const children = getChildren(row);
        if (children.length > 0) walk(children, order && children.length > 1 ? order(children) : null, depth + 1, line);
      }
    }
  };
  walk(rows, top, 0, -1);
  return { records, depths, indexes, parents };
}
