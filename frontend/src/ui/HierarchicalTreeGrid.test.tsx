import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { HierarchicalTreeGrid, type TreeColumn } from './HierarchicalTreeGrid';

interface Node {
  id: string;
  hands: number;
  children: Node[];
}

const leaf = (id: string, hands: number): Node => ({ id, hands, children: [] });
const ROWS: Node[] = [
  { id: 'total', hands: 90, children: [] },
  { id: 'low', hands: 30, children: [leaf('low/2nl', 10), leaf('low/5nl', 20)] },
  { id: 'high', hands: 60, children: [{ id: 'high/50nl', hands: 60, children: [leaf('high/50nl/6max', 60)] }] },
];
const getId = (n: Node) => n.id;
const getChildren = (n: Node) => n.children;
const pinned = (n: Node) => n.id === 'total';

/** The grid, with a guard that fails the render (instead of hanging the page) once it keeps drawing by itself. */
function Grid({ rows = ROWS, draws }: { rows?: Node[]; draws: { count: number } }) {
  const columns: TreeColumn<Node>[] = [
    {
      id: 'name',
      header: 'Stake',
      share: 0.5,
      cell: (n) => {
        if (++draws.count > 500) throw new Error('the grid keeps redrawing by itself');
        return n.id;
      },
    },
    { id: 'hands', header: 'Hands', share: 0.5, align: 'right', cell: (n) => String(n.hands), sortValue: (n) => n.hands },
  ];
  return <HierarchicalTreeGrid rows={rows} getId={getId} getChildren={getChildren} columns={columns} title="Stakes" emptyText="No hands" pinned={pinned} />;
}

const shownIds = () => screen.getAllByTestId('tree-row').map((row) => row.getAttribute('data-id'));

describe('the tree table', () => {
  it('settles after redraws from outside: a new render with the same rows draws a bounded number of times', async () => {
    const draws = { count: 0 };
    const { rerender } = render(<Grid draws={draws} />);
    for (let i = 0; i < 5; i++) {
      rerender(<Grid draws={draws} />);
      await act(async () => {
        await new Promise((resolve) => setTimeout(resolve, 0));
      });
    }
    const settled = draws.count;
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 20));
    });
    expect(draws.count).toBe(settled);
    expect(shownIds()).toEqual(['total', 'low', 'high']);
  });

  it('sorts siblings ascending, descending, then as given, with the pinned row first every time', async () => {
    const user = userEvent.setup();
    render(<Grid draws={{ count: 0 }} />);
    await user.click(screen.getByRole('button', { name: 'Expand one more level' }));
    const sort = () => screen.getByTestId('sort-hands');
    const cases: Array<[string, Array<string | null>]> = [
      ['ascending', ['total', 'low', 'low/2nl', 'low/5nl', 'high', 'high/50nl']],
      ['descending', ['total', 'high', 'high/50nl', 'low', 'low/5nl', 'low/2nl']],
      ['none', ['total', 'low', 'low/2nl', 'low/5nl', 'high', 'high/50nl']],
    ];
    for (const [state, order] of cases) {
      await user.click(sort());
      expect(sort()).toHaveAttribute('aria-sort', state);
      expect(shownIds()).toEqual(order);
    }
  });

  it('opens one level per press down to the deepest, and closes everything at once', async () => {
    const user = userEvent.setup();
    render(<Grid draws={{ count: 0 }} />);
    const more = () => screen.getByRole('button', { name: 'Expand one more level' });
    const collapse = screen.getByRole('button', { name: 'Collapse all' });
    expect(collapse).toBeDisabled();
    await user.click(more());
    expect(shownIds()).toHaveLength(6);
    await user.click(more());
    expect(shownIds()).toContain('high/50nl/6max');
    expect(more()).toBeDisabled();
    await user.click(collapse);
    expect(shownIds()).toEqual(['total', 'low', 'high']);
    // A row's own chevron opens just that row.
    await user.click(within(screen.getAllByTestId('tree-row')[1]).getByRole('button', { name: 'Expand' }));
    expect(shownIds()).toEqual(['total', 'low', 'low/2nl', 'low/5nl', 'high']);
  });

  it('says so when there are no rows', () => {
    render(<Grid rows={[]} draws={{ count: 0 }} />);
    expect(screen.getByText('No hands')).toBeInTheDocument();
    expect(screen.queryAllByTestId('tree-row')).toHaveLength(0);
  });
});
