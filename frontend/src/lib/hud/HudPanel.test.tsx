import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { HudPanel } from './HudPanel';
import type { Seat } from './model';

const seat: Seat = {
  seat: 's1',
  place: 1,
  name: 'Player 1',
  opp: 'opp-1',
  hero: false,
  pos: '',
  cards: [],
  hands: 120,
  stack_bb: 98.5,
  stats: { vpip: [24, 29, 120], pfr: [18, 21, 117] },
  sides: {},
};

describe('HudPanel rows', () => {
  // The overlay lays out a row with a separator or a name as a flex row, every other row as a line.
  const cases: { rows: string[][]; flex: boolean[] }[] = [
    { rows: [['vpip', 'pfr', 'hands']], flex: [false] },
    { rows: [['name'], ['vpip', 'pfr']], flex: [true, false] },
    {
      rows: [
        ['hands', 'sep:1', 'stack'],
        ['txt:1', 'vpip'],
      ],
      flex: [true, false],
    },
    { rows: [['vpip', 'name', 'sep:2']], flex: [true] },
    { rows: [], flex: [false] },
  ];
  it.each(cases)('marks the rows of $rows', ({ rows, flex }) => {
    const { container } = render(<HudPanel seat={seat} rows={rows} clickable={() => false} />);
    const drawn = [...container.querySelectorAll('.hud-row')];
    expect(drawn.map((row) => row.classList.contains('hud-row-flex'))).toEqual(flex);
  });
});
