import { describe, expect, it } from 'vitest';
import type { SeatView, TableState } from '../../../lib/replay/tableState';
import { centreFigures } from './GameStateTable';
import { seatLabel } from './seatLabel';

const view = (over: Partial<SeatView>): SeatView => ({
  pos: 'BTN',
  seat: 1,
  seatIndex: 0,
  folded: false,
  stackBB: 97.46,
  betBB: 0,
  toAct: false,
  isDealer: false,
  name: 'Ann',
  isStraddler: false,
  isHero: false,
  isWinner: false,
  ...over,
});
const bb = (value: number) => value.toFixed(1);

describe('seat labels', () => {
  it.each<[Partial<SeatView>, string, string]>([
    [{}, '97.5', '#161616'],
    [{ isWinner: true, winAmountBB: 12 }, '+12.0', '#409245'],
    [{ isWinner: true }, 'WINNER', '#409245'],
    [{ actionKind: 'BET', actionAmountBB: 3, actionSize: { kind: 'pot', value: 0.75 } }, 'BET 75%', '#f03031'],
    [{ actionKind: 'BET', actionAmountBB: 3, actionSize: { kind: 'pot', value: 1.5 } }, 'BET 150%', '#a51e1e'],
    [{ actionKind: 'RAISE', actionAmountBB: 9, actionSize: { kind: 'x', value: 3 } }, 'RAISE 3x', '#f23e2b'],
    [{ actionKind: 'RAISE', actionAmountBB: 9 }, 'RAISE TO 9.0', '#f23e2b'],
    [{ actionKind: 'RAISE', actionAmountBB: 9, actionSize: { kind: 'x', value: 2.5 } }, 'RAISE 2.5x', '#981c09'],
    [{ actionKind: 'BET', actionAmountBB: 97, stackBB: 0 }, 'BET 97.0', '#fb4e04'],
    [{ actionKind: 'ALL_IN', actionAmountBB: 97 }, 'ALL-IN 97.0', '#fb4e04'],
    [{ actionKind: 'CALL', actionAmountBB: 2 }, 'CALL', '#409043'],
    [{ actionKind: 'CALL', actionAmountBB: 2, stackBB: 0 }, 'CALL', '#fb4e04'],
    [{ actionKind: 'CHECK' }, 'CHECK', '#409043'],
    [{ actionKind: 'FOLD' }, 'FOLD', '#3a7b92'],
  ])('%j reads %s in %s', (over, text, colour) => {
    const label = seatLabel(view(over), bb, false);
    expect([label.text, label.colour]).toEqual([text, colour]);
  });

  it('shrinks a long label', () => {
    expect(seatLabel(view({ actionKind: 'CHECK' }), bb, false).fontSize).toBe(12.5);
    expect(seatLabel(view({ actionKind: 'RAISE', actionAmountBB: 9 }), bb, false).fontSize).toBe(9.5);
    expect(seatLabel(view({ actionKind: 'CHECK' }), bb, true).fontSize).toBe(12);
  });
});

describe('the centre figures', () => {
  const state = (seats: Array<Partial<SeatView>>, over: Partial<TableState> = {}): TableState => ({
    seats: seats.map(view),
    board: [],
    potBB: 0,
    totalPotBB: seats.reduce((sum, s) => sum + (s.betBB ?? 0), 0),
    streetPotBB: 0,
    pots: [],
    street: 'PREFLOP',
    isShowdown: false,
    winnerSeats: [],
    ...over,
  });

  it('counts the blinds as the pot and a raise on top as the total', () => {
    expect(
      centreFigures(
        state([
          { pos: 'SB', betBB: 0.5 },
          { pos: 'BB', betBB: 1 },
          { pos: 'BTN', betBB: 0 },
        ]),
      ),
    ).toEqual({ ante: 0, pot: 1.5, total: 1.5, showTotal: false });
    expect(
      centreFigures(
        state([
          { pos: 'SB', betBB: 0.5 },
          { pos: 'BB', betBB: 1 },
          { pos: 'BTN', betBB: 3 },
        ]),
      ),
    ).toEqual({ ante: 0, pot: 1.5, total: 4.5, showTotal: true });
  });

  it('shows the antes, and the dead money before the flop as ante', () => {
    expect(
      centreFigures(
        state([
          { pos: 'SB', betBB: 0.5, anteBB: 0.1 },
          { pos: 'BB', betBB: 1, anteBB: 0.1 },
        ]),
      ).ante,
    ).toBeCloseTo(0.2);
    expect(
      centreFigures(
        state(
          [
            { pos: 'SB', betBB: 0.5 },
            { pos: 'BB', betBB: 1 },
          ],
          { totalPotBB: 2.5 },
        ),
      ).ante,
    ).toBeCloseTo(1);
  });
});
