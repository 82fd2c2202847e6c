import { describe, expect, it } from 'vitest';
import { openLines, siblingOrder, type SortValue } from './treeRowModels';

interface Node {
  id: string;
  value: number | string;
  children: Node[];
}

const node = (id: string, value: number | string, children: Node[] = []): Node => ({ id, value, children });
const byValue: SortValue<Node> = (n) => n.value;
const pinTotal = (n: Node) => n.id === 'total';
const noPins = () => false;
const ids = (rows: Node[], order: ArrayLike<number>) => Array.from(order, (i) => rows[i].id);

describe('sibling order', () => {
  const numbers = [node('total', 100), node('a', 3), node('b', 1), node('c', 3), node('d', NaN), node('e', 2), node('f', 1)];
  const texts = [node('total', 'zz'), node('x', 'éclair'), node('y', 'Banana'), node('z', 'apple'), node('w', 'banana')];
  const mixed = [node('m1', 'b'), node('m2', 10), node('m3', 9), node('m4', 'a')];

  it.each<[string, Node[], boolean, (n: Node) => boolean, string[]]>([
    ['numbers ascending, equal values in their order, NaN lowest', numbers, false, pinTotal, ['total', 'd', 'b', 'f', 'e', 'a', 'c']],
    ['numbers descending, equal values still in their order', numbers, true, pinTotal, ['total', 'a', 'c', 'e', 'b', 'f', 'd']],
    ['numbers without a pinned row', numbers, true, noPins, ['total', 'a', 'c', 'e', 'b', 'f', 'd']],
    ['texts in the locale order', texts, false, pinTotal, ['total', 'z', 'w', 'y', 'x']],
    ['texts descending', texts, true, pinTotal, ['total', 'x', 'y', 'w', 'z']],
    ['numbers among texts: numbers by value, the rest as texts', mixed, false, noPins, ['m3', 'm2', 'm4', 'm1']],
    ['one row', [node('only', 1)], true, noPins, ['only']],
    ['no rows', [], false, noPins, []],
  ])('%s', (_, rows, desc, pinned, expected) => {
    expect(ids(rows, siblingOrder(rows, byValue, desc, pinned))).toEqual(expected);
  });

  it('keeps the pinned rows first, in their order, whatever the direction', () => {
    const rows = [node('a', 5), node('p1', 9), node('b', 1), node('p2', 0)];
    const pinned = (n: Node) => n.id.startsWith('p');
    expect(ids(rows, siblingOrder(rows, byValue, false, pinned))).toEqual(['p1', 'p2', 'b', 'a']);
    expect(ids(rows, siblingOrder(rows, byValue, true, pinned))).toEqual(['p1', 'p2', 'a', 'b']);
  });

  it('reads each value once per list and column, whichever direction comes next', () => {
    const rows = [node('a', 2), node('b', 1), node('c', 3)];
    let reads = 0;
    const counted: SortValue<Node> = (n) => {
      reads += 1;
      return n.value;
    };
    for (const desc of [false, true, false, true]) siblingOrder(rows, counted, desc, noPins);
    expect(reads).toBe(3);
    // A new list (new data), another column or other pinned rows are read afresh.
    siblingOrder([...rows], counted, false, noPins);
    siblingOrder(rows, (n) => counted(n), false, noPins);
    siblingOrder(rows, counted, false, (n) => n.id === 'a');
    expect(reads).toBe(12);
  });
});

describe('open lines', () => {
  const tree = [node('total', 0), node('low', 30, [node('low/2', 10), node('low/5', 20, [node('low/5/6max', 20)])]), node('high', 60, [node('high/50', 60)])];
  const children = (n: Node) => n.children;
  const open =
    (...which: string[]) =>
    (n: Node) =>
      which.includes(n.id);
  const sorted = (desc: boolean) => (siblings: readonly Node[]) => siblingOrder(siblings, byValue, desc, pinTotal);

  it.each<[string, ((n: Node) => boolean) | null, ReturnType<typeof sorted> | null, Array<[string, number, number, string | null]>]>([
    [
      'nothing open: the top rows',
      null,
      null,
      [
        ['total', 0, 0, null],
        ['low', 0, 1, null],
        ['high', 0, 2, null],
      ],
    ],
    [
      'an open row shows its children, an open row under a closed one nothing',
      open('low', 'high/50'),
      null,
      [
        ['total', 0, 0, null],
        ['low', 0, 1, null],
        ['low/2', 1, 0, 'low'],
        ['low/5', 1, 1, 'low'],
        ['high', 0, 2, null],
      ],
    ],
    [
      'sorted descending at every level, the pinned row first',
      open('low', 'low/5', 'high'),
      sorted(true),
      [
        ['total', 0, 0, null],
        ['high', 0, 2, null],
        ['high/50', 1, 0, 'high'],
        ['low', 0, 1, null],
        ['low/5', 1, 1, 'low'],
        ['low/5/6max', 2, 0, 'low/5'],
        ['low/2', 1, 0, 'low'],
      ],
    ],
  ])('%s', (_, isOpen, order, expected) => {
    const lines = openLines(tree, children, isOpen, order);
    expect(
      lines.records.map((r, line) => [r.id, lines.depths[line], lines.indexes[line], lines.parents[line] >= 0 ? lines.records[lines.parents[line]].id : null]),
    ).toEqual(expected);
  });
});
