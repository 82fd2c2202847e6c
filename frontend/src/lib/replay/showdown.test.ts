// Room texts that reach a showdown, read and replayed step by step: the board is dealt before
// anyone shows, every pot is awarded once to its winners, and the stacks end as the room says.
import { describe, expect, it } from 'vitest';
import { historyLines } from './history';
import { readHandText } from '../handReader';
import { buildSteps, type ReplayStep } from './steps';
import { deriveTableState } from './tableState';
import type { ParsedHand } from './types';
import { bigBlindUnit, showAmount } from './units';

const text = (...lines: string[]) => lines.join('\n');
const board = ['*** FLOP *** [2c 7d 9h]', '*** TURN *** [2c 7d 9h] [4s]', '*** RIVER *** [2c 7d 9h 4s] [3h]'];

const TWO_SIDE_POTS = text(
  "PokerStars Hand #2: Hold'em No Limit ($0.50/$1.00 USD) - 2024/03/05 14:07:33 CET",
  "Table 'Side Pots' 6-max Seat #1 is the button",
  'Seat 1: Short ($10 in chips)',
  'Seat 2: Mid ($25 in chips)',
  'Seat 3: Deep ($60 in chips)',
  'Seat 4: Big ($100 in chips)',
  'Mid: posts small blind $0.50',
  'Deep: posts big blind $1',
  '*** HOLE CARDS ***',
  'Big: raises $2 to $3',
  'Short: raises $7 to $10 and is all-in',
  'Mid: raises $15 to $25 and is all-in',
  'Deep: raises $35 to $60 and is all-in',
  'Big: calls $57',
  ...board,
  '*** SHOW DOWN ***',
  'Short: shows [Ah Ad] (a pair of Aces)',
  'Mid: shows [Kh Kd] (a pair of Kings)',
  'Deep: shows [Jh Jd] (a pair of Jacks)',
  'Big: shows [Qh Qd] (a pair of Queens)',
  'Big collected $70 from side pot-2',
  'Mid collected $45 from side pot-1',
  'Short collected $40 from main pot',
  '*** SUMMARY ***',
  'Total pot $155 Main pot $40. Side pot-1 $45. Side pot-2 $70. | Rake $0',
);

const SPLIT = text(
  "PokerStars Hand #3: Hold'em No Limit ($0.50/$1.00 USD) - 2024/03/05 14:07:33 CET",
  "Table 'Split' 6-max Seat #1 is the button",
  'Seat 1: Ann ($100 in chips)',
  'Seat 2: Bob ($100 in chips)',
  'Ann: posts small blind $0.50',
  'Bob: posts big blind $1',
  '*** HOLE CARDS ***',
  'Ann: raises $2 to $3',
  'Bob: calls $2',
  '*** FLOP *** [Ah Kd Qs]',
  'Bob: checks',
  'Ann: checks',
  '*** TURN *** [Ah Kd Qs] [Jc]',
  'Bob: checks',
  'Ann: checks',
  '*** RIVER *** [Ah Kd Qs Jc] [Tc]',
  'Bob: checks',
  'Ann: checks',
  '*** SHOW DOWN ***',
  'Bob: shows [2c 3c] (a straight, Ten to Ace)',
  'Ann: shows [4d 5d] (a straight, Ten to Ace)',
  'Bob collected $3 from pot',
  'Ann collected $3 from pot',
  '*** SUMMARY ***',
);

const TOURNAMENT = text(
  "PokerStars Hand #4: Tournament #99, $10+$1 USD Hold'em No Limit - Level V (100/200) - 2024/03/05 14:07:33 CET",
  "Table '99 1' 9-max Seat #1 is the button",
  'Seat 1: Al (1,500 in chips)',
  'Seat 2: Bo (12,345 in chips)',
  'Seat 3: Cy (3,000 in chips)',
  'Bo: posts small blind 100',
  'Cy: posts big blind 200',
  '*** HOLE CARDS ***',
  'Al: raises 1,300 to 1,500 and is all-in',
  'Bo: folds',
  'Cy: calls 1,300',
  ...board,
  '*** SHOW DOWN ***',
  'Cy: shows [Ah Ad] (a pair of Aces)',
  'Al: shows [Kh Kd] (a pair of Kings)',
  'Cy collected 3,100 from pot',
  '*** SUMMARY ***',
);

const RIVER_BETTING = text(
  "PokerStars Hand #5: Hold'em No Limit ($5/$10 USD) - 2024/03/05 14:07:33 CET",
  "Table 'High' 6-max Seat #3 is the button",
  'Seat 1: Ann ($2,000 in chips)',
  'Seat 2: Bob ($1,500.50 in chips)',
  'Seat 3: Cat ($3,000 in chips)',
  'Ann: posts small blind $5',
  'Bob: posts big blind $10',
  '*** HOLE CARDS ***',
  'Cat: folds',
  'Ann: raises $20 to $30',
  'Bob: calls $20',
  board[0],
  'Ann: bets $40',
  'Bob: calls $40',
  board[1],
  'Ann: checks',
  'Bob: checks',
  board[2],
  'Ann: bets $1,234.50',
  'Bob: calls $1,234.50',
  '*** SHOW DOWN ***',
  'Ann: shows [Ah Ad] (a pair of Aces)',
  'Bob: shows [Kh Kd] (a pair of Kings)',
  'Ann collected $2,609 from pot',
  '*** SUMMARY ***',
);

const SUMMARY_NAMES = text(
  "PokerStars Hand #6: Hold'em No Limit ($0.50/$1.00 USD) - 2024/03/05 14:07:33 CET",
  "Table 'Summary Hills' 6-max Seat #1 is the button",
  'Seat 1: SummaryJoe ($100 in chips)',
  'Seat 2: Bob ($100 in chips)',
  'SummaryJoe: posts small blind $0.50',
  'Bob: posts big blind $1',
  '*** HOLE CARDS ***',
  'SummaryJoe: calls $0.50',
  'Bob: checks',
  board[0],
  'Bob: checks',
  'SummaryJoe: bets $1',
  'Bob: calls $1',
  board[1],
  'Bob: checks',
  'SummaryJoe: checks',
  board[2],
  'Bob: checks',
  'SummaryJoe: checks',
  '*** SHOW DOWN ***',
  'SummaryJoe: shows [Ah Ad] (a pair of Aces)',
  'Bob: mucks hand',
  'SummaryJoe collected $4 from pot',
  '*** SUMMARY ***',
  'Seat 1: SummaryJoe (button) (small blind) showed [Ah Ad] and won ($4)',
);

/** The body names nobody who collected: the summary does, a main pot and a side pot. */
const WINNERS_IN_SUMMARY = text(
  "PokerStars Hand #7: Hold'em No Limit ($1/$2 USD) - 2024/03/05 14:07:33 CET",
  "Table 'Quiet' 6-max Seat #3 is the button",
  'Seat 1: Ann ($200 in chips)',
  'Seat 2: Bob ($230 in chips)',
  'Seat 3: Cy ($17 in chips)',
  'Ann: posts small blind $1',
  'Bob: posts big blind $2',
  '*** HOLE CARDS ***',
  'Cy: raises $15 to $17 and is all-in',
  'Ann: calls $16',
  'Bob: calls $15',
  board[0],
  'Ann: checks',
  'Bob: checks',
  board[1],
  'Ann: bets $20',
  'Bob: calls $20',
  board[2],
  'Ann: checks',
  'Bob: checks',
  '*** SHOW DOWN ***',
  'Cy: shows [Ah Ad] (a pair of Aces)',
  'Ann: shows [Kh Kd] (a pair of Kings)',
  'Bob: shows [Qh Qd] (a pair of Queens)',
  '*** SUMMARY ***',
  'Total pot $91 Main pot $51. Side pot $40. | Rake $0',
  'Board [2c 7d 9h 4s 3h]',
  'Seat 1: Ann (small blind) showed [Kh Kd] and won ($40) with a pair of Kings',
  'Seat 2: Bob (big blind) showed [Qh Qd] and lost with a pair of Queens',
  'Seat 3: Cy (button) showed [Ah Ad] and won ($51) with a pair of Aces',
);

/** The short stack ties the main pot with the deepest seat, who takes both side pots. */
const MAIN_POT_TIED = TWO_SIDE_POTS.replace('Short collected $40 from main pot', 'Short collected $20 from main pot\nBig collected $20 from main pot')
  .replace('Mid collected $45 from side pot-1', 'Big collected $45 from side pot-1')
  .replace('Mid: shows [Kh Kd] (a pair of Kings)', 'Mid: shows [8h 8d] (a pair of Eights)')
  .replace('Short: shows [Ah Ad] (a pair of Aces)', 'Short: shows [Qs Qc] (a pair of Queens)');

const stateAt = (hand: ParsedHand, step: ReplayStep) =>
  deriveTableState(hand, step.actionsApplied, {
    viewStreet: step.street,
    award: step.kind === 'award',
    settled: step.kind === 'collect',
    actionOnStepOnly: true,
  });

/** The award step's line of the history pane, amounts in big blinds. */
function awardLine(hand: ParsedHand, steps: ReplayStep[]): string {
  const names = new Map(hand.players.map((p) => [p.seat, p.name]));
  const line = historyLines(hand, steps, names, bigBlindUnit(hand)).find((l) => l.kind === 'award');
  return line?.kind === 'award' ? line.parts.map((part) => `${part.text}${showAmount(part.amountBB, 'bb', 1, '')}`).join(', ') : '';
}

/** The steps of the hands with two side pots. */
const SIDE_POTS_STEPS = [
  ...['PREFLOP', 'RAISE', 'RAISE', 'RAISE', 'RAISE', 'CALL', 'FLOP', 'TURN', 'RIVER'],
  ...['SHOW_CARDS', 'SHOW_CARDS', 'SHOW_CARDS', 'SHOW_CARDS', 'SHOWDOWN', 'AWARD', 'COLLECT'],
];

/** A step as a short word: the street dealt, the action's type, or the kind. */
const word = (hand: ParsedHand, step: ReplayStep) =>
  step.kind === 'deal' ? step.street : step.kind === 'action' ? hand.actions[step.actionIdx!].type : step.kind.toUpperCase();

describe('a showdown read from a room’s text and replayed', () => {
  it.each<[string, string, string[], Record<string, number>, number, string]>([
    [
      'all-in preflop to showdown with two side pots',
      TWO_SIDE_POTS,
      SIDE_POTS_STEPS,
      { Short: 40, Mid: 45, Deep: 0, Big: 110 },
      155,
      'Big wins 70.0, Mid wins 45.0, Short wins 40.0',
    ],
    [
      'a split pot',
      SPLIT,
      [
        'PREFLOP',
        'RAISE',
        'CALL',
        'FLOP',
        'CHECK',
        'CHECK',
        'TURN',
        'CHECK',
        'CHECK',
        'RIVER',
        'CHECK',
        'CHECK',
        'SHOW_CARDS',
        'SHOW_CARDS',
        'SHOWDOWN',
        'AWARD',
        'COLLECT',
      ],
      { Ann: 100, Bob: 100 },
      6,
      'Split pot 6.0',
    ],
    [
      'tournament chips with thousands separators',
      TOURNAMENT,
      ['PREFLOP', 'RAISE', 'FOLD', 'CALL', 'FLOP', 'TURN', 'RIVER', 'SHOW_CARDS', 'SHOW_CARDS', 'SHOWDOWN', 'AWARD', 'COLLECT'],
      { Al: 0, Bo: 12_245 / 200, Cy: 4600 / 200 },
      3100 / 200,
      'Cy wins 15.5',
    ],
    [
      'a river showdown after betting',
      RIVER_BETTING,
      [
        'PREFLOP',
        'FOLD',
        'RAISE',
        'CALL',
        'FLOP',
        'BET',
        'CALL',
        'TURN',
        'CHECK',
        'CHECK',
        'RIVER',
        'BET',
        'CALL',
        'SHOW_CARDS',
        'SHOW_CARDS',
        'SHOWDOWN',
        'AWARD',
        'COLLECT',
      ],
      { Ann: 330.45, Bob: 19.6, Cat: 300 },
      260.9,
      'Ann wins 260.9',
    ],
    [
      'names and a table with the word "Summary" in them',
      SUMMARY_NAMES,
      [
        'PREFLOP',
        'CALL',
        'CHECK',
        'FLOP',
        'CHECK',
        'BET',
        'CALL',
        'TURN',
        'CHECK',
        'CHECK',
        'RIVER',
        'CHECK',
        'CHECK',
        'SHOW_CARDS',
        'SHOWDOWN',
        'AWARD',
        'COLLECT',
      ],
      { SummaryJoe: 102, Bob: 98 },
      4,
      'SummaryJoe wins 4.0',
    ],
    [
      'winners named only under the summary',
      WINNERS_IN_SUMMARY,
      [
        'PREFLOP',
        'RAISE',
        'CALL',
        'CALL',
        'FLOP',
        'CHECK',
        'CHECK',
        'TURN',
        'BET',
        'CALL',
        'RIVER',
        'CHECK',
        'CHECK',
        'SHOW_CARDS',
        'SHOW_CARDS',
        'SHOW_CARDS',
        'SHOWDOWN',
        'AWARD',
        'COLLECT',
      ],
      { Ann: 101.5, Bob: 96.5, Cy: 25.5 },
      45.5,
      'Ann wins 20.0, Cy wins 25.5',
    ],
    ['a main pot shared beside side pots', MAIN_POT_TIED, SIDE_POTS_STEPS, { Short: 20, Mid: 0, Deep: 0, Big: 175 }, 155, 'Split pot 155.0'],
  ])('%s', (_name, room, order, finalStacks, pot, awardText) => {
    const hand = readHandText(room);
    const steps = buildSteps(hand);
    expect(steps.map((step) => word(hand, step))).toEqual(order);

    // The whole pot goes out once, at the award, to the seats the room names.
    const showdown = steps.findIndex((step) => step.kind === 'showdown');
    expect(stateAt(hand, steps[showdown]).totalPotBB).toBeCloseTo(pot, 6);
    const award = stateAt(hand, steps[showdown + 1]);
    const paid = award.seats.reduce((sum, seat) => sum + (seat.wonChipsBB ?? 0), 0);
    expect(paid).toBeCloseTo(pot, 6);
    expect(award.totalPotBB).toBe(0);

    const end = stateAt(hand, steps.at(-1)!);
    expect(Object.fromEntries(end.seats.map((seat) => [seat.name, Number(seat.stackBB.toFixed(4))]))).toEqual(finalStacks);
    // No chip appears or goes: the stacks at the end hold what they held at the start.
    const start = hand.players.reduce((sum, p) => sum + p.initial_stack, 0);
    const unit = hand.stakes.bb;
    expect(end.seats.reduce((sum, seat) => sum + seat.stackBB, 0) * unit).toBeCloseTo(start, 6);
    expect(awardLine(hand, steps)).toBe(awardText);
  });

  it('awards the service’s winners once, though its actions name the pots collected too', () => {
    const hand = readHandText(SPLIT);
    const served: ParsedHand = {
      ...hand,
      winners: [
        { seat: 1, amount: 3 },
        { seat: 2, amount: 3 },
      ],
    };
    const steps = buildSteps(served);
    expect(steps.filter((step) => step.kind === 'award')).toHaveLength(1);
    expect(steps.some((step) => step.kind === 'action' && served.actions[step.actionIdx!].type === 'WIN_POT')).toBe(false);
    expect(stateAt(served, steps.at(-1)!).seats.map((seat) => seat.stackBB)).toEqual([100, 100]);
  });
});
