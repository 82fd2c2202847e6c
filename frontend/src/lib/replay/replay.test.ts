import { describe, expect, it, vi } from 'vitest';
import { actionLogs } from './actionLog';
import { longPosition, normalPosition, platePosition } from './positions';
import { buildSteps, streetAt, streetStarts, type ReplayStep } from './steps';
import { deriveTableState, type TableSettings } from './tableState';
import { readParsedHand, type HandAction, type ParsedHand } from './types';
import { bigBlindUnit, currencySymbol, showAmount } from './units';

const a = (player_seat: number, type: string, amount: number, street = 'PREFLOP', extra: Partial<HandAction> = {}): HandAction => ({
  player_seat,
  type,
  amount,
  street,
  ...extra,
});

function hand(over: Partial<ParsedHand>): ParsedHand {
  return {
    variant: 'NL Holdem',
    stakes: { sb: 1, bb: 2 },
    dealer_seat: 1,
    max_players: 6,
    players: [
      { seat: 1, name: 'Ann', initial_stack: 200, cards: ['Ah', 'Kd'], is_hero: true },
      { seat: 2, name: 'Bob', initial_stack: 200, cards: ['7c', '7d'], is_hero: false },
      { seat: 3, name: 'Cy', initial_stack: 200, cards: [], is_hero: false },
    ],
    actions: [],
    streets: [{ street: 'PREFLOP', cards: [], pot_start: 0 }],
    winners: [],
    ...over,
  };
}

const kinds = (steps: ReplayStep[]) => steps.map((s) => `${s.kind}:${s.street}:${s.actionsApplied}`);
const stateAt = (h: ParsedHand, step: ReplayStep): ReturnType<typeof deriveTableState> =>
  deriveTableState(h, step.actionsApplied, {
    viewStreet: step.street,
    award: step.kind === 'award',
    settled: step.kind === 'collect',
    actionOnStepOnly: true,
  } satisfies TableSettings);

describe('steps', () => {
  it('ends a hand folded to a raise with award and collect on the raise street, no showdown', () => {
    const h = hand({
      actions: [a(2, 'POST_SB', 1), a(3, 'POST_BB', 2), a(1, 'RAISE', 6), a(2, 'FOLD', 0), a(3, 'FOLD', 0)],
      winners: [{ seat: 1, amount: 9 }],
    });
    expect(kinds(buildSteps(h))).toEqual([
      'deal:PREFLOP:2',
      'action:PREFLOP:3',
      'action:PREFLOP:4',
      'action:PREFLOP:5',
      'award:PREFLOP:5',
      'collect:PREFLOP:5',
    ]);
  });

  it('runs out the board after a preflop all-in called twice, then shows down', () => {
    const h = hand({
      actions: [a(2, 'POST_SB', 1), a(3, 'POST_BB', 2), a(1, 'ALL_IN', 200), a(2, 'CALL', 199), a(3, 'CALL', 198)],
      streets: [
        { street: 'PREFLOP', cards: [], pot_start: 0 },
        { street: 'FLOP', cards: ['2c', '3d', '4h'], pot_start: 0 },
        { street: 'TURN', cards: ['5s'], pot_start: 0 },
        { street: 'RIVER', cards: ['9s'], pot_start: 0 },
      ],
      winners: [{ seat: 2, amount: 600 }],
    });
    const steps = buildSteps(h);
    expect(kinds(steps)).toEqual([
      'deal:PREFLOP:2',
      'action:PREFLOP:3',
      'action:PREFLOP:4',
      'action:PREFLOP:5',
      'deal:FLOP:5',
      'deal:TURN:5',
      'deal:RIVER:5',
      'showdown:SHOWDOWN:5',
      'award:SHOWDOWN:5',
      'collect:SHOWDOWN:5',
    ]);
    expect(streetStarts(steps)).toEqual(
      new Map([
        ['PREFLOP', 0],
        ['FLOP', 4],
        ['TURN', 5],
        ['RIVER', 6],
      ]),
    );
    expect(streetAt(steps, 7)).toBe('RIVER');

    const river = stateAt(h, steps[6]);
    expect(river.board).toEqual(['2c', '3d', '4h', '5s', '9s']);
    expect(river.totalPotBB).toBe(300);
    expect(river.seats.map((s) => s.cards)).toEqual([['Ah', 'Kd'], [], []]);
    const showdown = stateAt(h, steps[7]);
    expect(showdown.isShowdown).toBe(true);
    expect(showdown.seats.map((s) => s.cards)).toEqual([['Ah', 'Kd'], ['7c', '7d'], []]);
    const award = stateAt(h, steps[8]);
    expect([award.potBB, award.totalPotBB, award.pots]).toEqual([0, 0, []]);
    expect(award.seats[1]).toMatchObject({ isWinner: true, wonChipsBB: 300, stackBB: 0 });
    const collect = stateAt(h, steps[9]);
    expect(collect.seats[1]).toMatchObject({ isWinner: true, stackBB: 300 });
    expect(collect.seats[1].wonChipsBB).toBeUndefined();
  });

  it('adds no showdown when the last bet went unanswered and nobody won', () => {
    const h = hand({ actions: [a(1, 'BET', 4, 'FLOP')] });
    expect(kinds(buildSteps(h))).toEqual(['deal:PREFLOP:0', 'deal:FLOP:0', 'action:FLOP:1']);
  });
});

describe('the table at a step', () => {
  it('splits 10 and 25 all-in against 40 into pots of 30, 30 and 15', () => {
    const h = hand({
      stakes: { sb: 0.5, bb: 1 },
      players: [
        { seat: 1, name: 'A', initial_stack: 10, cards: [], is_hero: false },
        { seat: 2, name: 'B', initial_stack: 25, cards: [], is_hero: false },
        { seat: 3, name: 'C', initial_stack: 100, cards: [], is_hero: false },
      ],
      actions: [a(3, 'BET', 40, 'FLOP'), a(1, 'CALL', 10, 'FLOP'), a(2, 'CALL', 25, 'FLOP')],
      streets: [{ street: 'FLOP', cards: ['2c', '3d', '4h'], pot_start: 0 }],
    });
    const state = deriveTableState(h, 3);
    expect(state.pots).toEqual([
      { amountBB: 30, eligibleSeats: [1, 2, 3] },
      { amountBB: 30, eligibleSeats: [2, 3] },
      { amountBB: 15, eligibleSeats: [3] },
    ]);
    expect(state.seats.map((s) => s.stackBB)).toEqual([0, 0, 60]);
  });

  it('measures a straddle posted as the big blind in declared big blinds, and says so once', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const h = hand({ actions: [a(2, 'POST_SB', 1), a(3, 'POST_BB', 4), a(1, 'CALL', 4)] });
    expect(bigBlindUnit(h)).toBe(2);
    expect(deriveTableState(h, 3).seats.map((s) => s.betBB)).toEqual([2, 0.5, 2]);
    deriveTableState(h, 2);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls[0][0]).toBe(
      '[deriveTableState] posted BB 4 disagrees with declared stake 2 — using the declared stake (a straddle labelled POST_BB would halve every amount).',
    );
  });

  it('takes the posted big blind when it agrees, and never a unit of 0', () => {
    expect(bigBlindUnit(hand({ stakes: { sb: 1, bb: 2 }, actions: [a(3, 'POST_BB', 3)] }))).toBe(3);
    expect(bigBlindUnit(hand({ stakes: { sb: 0, bb: 0 } }))).toBe(0.0001);
  });

  it('names positions from the button, and puts the hero at the bottom', () => {
    const h = hand({ dealer_seat: 2 });
    const state = deriveTableState(h, 0);
    expect(state.seats.map((s) => [s.seat, s.pos, s.seatIndex, s.isDealer])).toEqual([
      [1, 'BB', 0, false],
      [2, 'BTN', 1, true],
      [3, 'SB', 2, false],
    ]);
    const twoHanded = hand({ dealer_seat: 3, players: hand({}).players.slice(1) });
    expect(deriveTableState(twoHanded, 0).seats.map((s) => [s.pos, s.seatIndex])).toEqual([
      ['BB', 1],
      ['BTN', 0],
    ]);
  });

  it('uses given positions when two players carry one, drawing the others folded', () => {
    const h = hand({
      players: [
        { seat: 1, name: 'A', initial_stack: 10, cards: ['Ah', 'Ad'], is_hero: true, position: 'bu' },
        { seat: 2, name: 'B', initial_stack: 10, cards: [], is_hero: false, position: 'UTG + 1' },
        { seat: 3, name: 'C', initial_stack: 10, cards: [], is_hero: false },
      ],
    });
    const state = deriveTableState(h, 0);
    expect(state.seats.map((s) => [s.pos, s.folded, s.cards])).toEqual([
      ['BTN', false, ['Ah', 'Ad']],
      ['UTG1', false, []],
      ['', true, undefined],
    ]);
  });

  it('sizes bets: a multiple preflop, a share of the pot later', () => {
    const h = hand({
      actions: [a(2, 'POST_SB', 1), a(3, 'POST_BB', 2), a(1, 'RAISE', 6), a(2, 'CALL', 5), a(3, 'CALL', 4), a(2, 'BET', 9, 'FLOP')],
    });
    expect(deriveTableState(h, 3).seats[0]).toMatchObject({ actionKind: 'RAISE', actionSize: { kind: 'x', value: 3 } });
    expect(deriveTableState(h, 6).seats[1]).toMatchObject({ actionKind: 'BET', actionSize: { kind: 'pot', value: 0.5 } });
  });

  it('shows the last action only on its own step, the next actor, and folds without cards', () => {
    const h = hand({ actions: [a(2, 'POST_SB', 1), a(3, 'POST_BB', 2), a(1, 'FOLD', 0), a(2, 'CALL', 1)] });
    const steps = buildSteps(h);
    const afterFold = stateAt(h, steps[1]);
    expect(afterFold.seats.map((s) => [s.actionKind, s.folded, s.cards, s.toAct])).toEqual([
      ['FOLD', true, undefined, false],
      [undefined, false, [], true],
      [undefined, false, [], false],
    ]);
  });

  it.each<[string, Partial<ParsedHand>]>([
    ['no players', { players: [] }],
    ['eleven players', { players: Array.from({ length: 11 }, (_, i) => ({ seat: i + 1, name: `P${i}`, initial_stack: 5, cards: [], is_hero: false })) }],
    [
      'duplicate seats',
      {
        players: [
          { seat: 1, name: 'A', initial_stack: 5, cards: [], is_hero: false },
          { seat: 1, name: 'B', initial_stack: 5, cards: [], is_hero: false },
        ],
      },
    ],
    ['a button nobody holds', { dealer_seat: 9 }],
    ['actions of unknown seats and types', { actions: [a(42, 'RAISE', 5), a(1, 'DANCE', 3), a(2, 'FOLD', 0), a(3, 'FOLD', 0)] }],
  ])('draws any hand: %s', (_name, over) => {
    const h = hand(over);
    for (const step of buildSteps(h)) {
      const state = stateAt(h, step);
      for (const seat of state.seats) expect(Number.isFinite(seat.stackBB) && Number.isFinite(seat.seatIndex)).toBe(true);
      expect(Number.isFinite(state.totalPotBB)).toBe(true);
    }
  });
});

describe('the action strip', () => {
  it('writes limps, calls, bets, raises, all-ins and checks; folds are left out', () => {
    const h = hand({
      actions: [
        a(2, 'POST_SB', 1),
        a(3, 'POST_BB', 2),
        a(1, 'CALL', 2),
        a(2, 'RAISE', 8),
        a(3, 'FOLD', 0),
        a(1, 'CALL', 6),
        a(2, 'CHECK', 0, 'FLOP'),
        a(1, 'BET', 10, 'FLOP', { is_all_in: true }),
      ],
    });
    const logs = actionLogs(h, 8);
    expect(logs.get(1)!.map((t) => t.text)).toEqual(['L', 'C', 'AI']);
    expect(logs.get(2)!.map((t) => `${t.street}:${t.text}`)).toEqual(['PREFLOP:R', 'FLOP:X']);
    expect(logs.has(3)).toBe(false);
  });
});

describe('names and amounts', () => {
  it.each([
    ['bu', 'BTN', 'BTN', 'BTN'],
    [' utg + 2 ', 'UTG2', 'UTG+2', 'U+2'],
    ['UTG', 'UTG', 'UTG', 'UTG'],
  ])('position %j is %s, read %s, on a plate %s', (given, normal, long, plate) => {
    expect(normalPosition(given)).toBe(normal);
    expect(longPosition(normal)).toBe(long);
    expect(platePosition(normal)).toBe(plate);
  });

  it.each([
    ['USD', '$'],
    ['EUR', '€'],
    ['GBP', '£'],
    ['USDT', '₮'],
    ['', ''],
    [undefined, ''],
    ['CHF', 'CHF '],
  ])('currency %j has the symbol %j', (code, symbol) => expect(currencySymbol(code)).toBe(symbol));

  it('writes big blinds with one decimal, money with two', () => {
    expect(showAmount(2.25, 'bb', 0.02, '$')).toBe('2.3');
    expect(showAmount(2.25, 'money', 0.02, '$')).toBe('$0.04');
    expect(showAmount(Number.NaN, 'bb', 1, '')).toBe('—');
  });
});

describe('service replies', () => {
  it('reads what it can and drops what is not a hand', () => {
    expect(readParsedHand({ players: 'x' })).toBeNull();
    expect(readParsedHand([])).toBeNull();
    const read = readParsedHand({
      players: [{ seat: 1, name: 'A', initial_stack: 'lots', cards: ['Ah', 'Zz', 3], is_hero: 1 }, { name: 'no seat' }, { seat: 2, cards: 'KdQs' }],
      actions: [{ type: 'BET', amount: Number.NaN, player_seat: 1 }, { amount: 3 }, { type: 'CALL', amount: 1e300, player_seat: 2, street: 'FLOP' }],
      streets: [{ street: 'FLOP', cards: ['2c', 'xx'] }],
      winners: [{ seat: 1, amount: Infinity }],
      stakes: { bb: '2' },
      dealer_seat: 'x',
    });
    expect(read).toEqual({
      variant: '',
      stakes: { sb: 0, bb: 0, ante: 0 },
      dealer_seat: 0,
      max_players: 2,
      players: [
        { seat: 1, name: 'A', initial_stack: 0, cards: ['Ah'], is_hero: false },
        { seat: 2, name: '', initial_stack: 0, cards: ['Kd', 'Qs'], is_hero: false },
      ],
      actions: [
        { player_seat: 1, type: 'BET', amount: 0, street: 'PREFLOP' },
        { player_seat: 2, type: 'CALL', amount: 0, street: 'FLOP' },
      ],
      streets: [{ street: 'FLOP', cards: ['2c'], pot_start: 0 }],
      winners: [{ seat: 1, amount: 0 }],
    });
  });
});
