import { describe, expect, it, vi } from 'vitest';
import { cardsOf, PARSE_FAILED, readHandText } from './handReader';
import type { HandAction, ParsedHand } from './replay/types';

const text = (...lines: string[]) => lines.join('\n');
const act = (player_seat: number, type: string, amount: number, street = 'PREFLOP'): HandAction => ({ player_seat, type, amount, street });
const base = (over: Partial<ParsedHand>): ParsedHand => ({
  variant: 'NL Holdem',
  stakes: { sb: 0.5, bb: 1 },
  max_players: 6,
  dealer_seat: 1,
  players: [],
  actions: [],
  streets: [{ street: 'PREFLOP', cards: [], pot_start: 0 }],
  winners: [],
  ...over,
});

const POKERSTARS = text(
  "PokerStars Hand #250123456789: Hold'em No Limit ($0.01/$0.02 USD) - 2024/03/05 14:07:33 CET [2024/03/05 8:07:33 ET]",
  "Table 'Alcor III' 6-max Seat #2 is the button",
  'Seat 1: Bob7 ($2.00 in chips)',
  'Seat 2: Ann ($1.50 in chips)',
  'Seat 3: Carl ($2.34 in chips)',
  'Bob7: posts small blind $0.01',
  'Ann: posts big blind $0.02',
  '*** HOLE CARDS ***',
  'Dealt to Ann [Ah Kd]',
  'Carl: raises $0.04 to $0.06',
  'Bob7: folds',
  'Ann: calls $0.04',
  '*** FLOP *** [2c 7d Jh]',
  'Ann: checks',
  'Carl: bets $0.08',
  'Ann: calls $0.08',
  '*** TURN *** [2c 7d Jh] [Qs]',
  'Ann: checks',
  'Carl: checks',
  '*** RIVER *** [2c 7d Jh Qs] [3h]',
  'Ann: bets $0.20',
  'Carl: calls $0.20',
  '*** SHOW DOWN ***',
  'Ann: shows [Ah Kd] (high card Ace)',
  'Carl: mucks hand',
  'Ann collected $0.67 from pot',
  '*** SUMMARY ***',
  'Total pot $0.69 | Rake $0.02',
  'Board [2c 7d Jh Qs 3h]',
  'Seat 1: Bob7 (small blind) folded before Flop',
  'Seat 2: Ann (button) showed [Ah Kd] and won ($0.67)',
  'Seat 3: Carl (big blind) mucked',
);

const WINAMAX = text(
  'Winamax Poker - CashGame - HandId: #1234-56-789 - Holdem no limit (0.01€/0.02€) - 2024/03/05 14:07:33 UTC',
  "Table: 'Nice 05' 5-max (real money) Seat #3 is the button",
  'Seat 1: Léa (2.40€)',
  'Seat 3: Max (1.98€)',
  'Seat 4: Zoé (2€)',
  '*** ANTE/BLINDS ***',
  'Zoé posts small blind 0.01€',
  'Léa posts big blind 0.02€',
  'Dealt to Léa [Qh Qc]',
  '*** PRE-FLOP ***',
  'Max raises 0.04€ to 0.06€',
  'Zoé folds',
  'Léa raises 0.16€ to 0.22€',
  'Max calls 0.16€',
  '*** FLOP *** [Ks 9d 4c]',
  'Léa bets 0.25€',
  'Max folds',
  'Léa collected 0.49€ from pot',
  '*** SUMMARY ***',
  'Seat 1: Léa (big blind) won 0.49€',
);

describe('reading hand texts', () => {
  it('reads a PokerStars cash hand through to the showdown', () => {
    expect(readHandText(POKERSTARS)).toEqual(
      base({
        stakes: { sb: 0.01, bb: 0.02 },
        dealer_seat: 2,
        site: 'PokerStars',
        table_name: 'Alcor III',
        date: '2024-03-05T14:07',
        players: [
          { seat: 1, name: 'Bob7', initial_stack: 2, cards: [], is_hero: false },
          { seat: 2, name: 'Ann', initial_stack: 1.5, cards: ['Ah', 'Kd'], is_hero: true },
          { seat: 3, name: 'Carl', initial_stack: 2.34, cards: [], is_hero: false },
        ],
        actions: [
          act(1, 'POST_SB', 0.01),
          act(2, 'POST_BB', 0.02),
          act(3, 'RAISE', 0.06),
          act(1, 'FOLD', 0),
          act(2, 'CALL', 0.04),
          act(2, 'CHECK', 0, 'FLOP'),
          act(3, 'BET', 0.08, 'FLOP'),
          act(2, 'CALL', 0.08, 'FLOP'),
          act(2, 'CHECK', 0, 'TURN'),
          act(3, 'CHECK', 0, 'TURN'),
          act(2, 'BET', 0.2, 'RIVER'),
          act(3, 'CALL', 0.2, 'RIVER'),
          act(2, 'SHOW_CARDS', 0, 'SHOWDOWN'),
          act(2, 'WIN_POT', 0.67, 'SHOWDOWN'),
        ],
        streets: [
          { street: 'PREFLOP', cards: [], pot_start: 0 },
          { street: 'FLOP', cards: ['2c', '7d', 'Jh'], pot_start: 0 },
          { street: 'TURN', cards: ['2c', '7d', 'Jh', 'Qs'], pot_start: 0 },
          { street: 'RIVER', cards: ['2c', '7d', 'Jh', 'Qs', '3h'], pot_start: 0 },
        ],
      }),
    );
  });

  it('reads a Winamax hand: its euro stakes, "raises … to" and the hero', () => {
    const hand = readHandText(WINAMAX);
    expect(hand.site).toBe('Winamax');
    expect(hand.table_name).toBe('Nice 05');
    expect(hand.stakes).toEqual({ sb: 0.01, bb: 0.02 });
    expect(hand.players.map((p) => [p.seat, p.name, p.initial_stack, p.is_hero, p.cards])).toEqual([
      [1, 'Léa', 2.4, true, ['Qh', 'Qc']],
      [3, 'Max', 1.98, false, []],
      [4, 'Zoé', 2, false, []],
    ]);
    expect(hand.actions).toEqual([
      act(4, 'POST_SB', 0.01),
      act(1, 'POST_BB', 0.02),
      act(3, 'RAISE', 0.06),
      act(4, 'FOLD', 0),
      act(1, 'RAISE', 0.22),
      act(3, 'CALL', 0.16),
      act(1, 'BET', 0.25, 'FLOP'),
      act(3, 'FOLD', 0, 'FLOP'),
      act(1, 'WIN_POT', 0.49, 'FLOP'),
    ]);
  });

  it("ends at a preflop-only hand's summary: no second players, no second win", () => {
    const hand = readHandText(
      text(
        "PokerStars Hand #1: Hold'em No Limit ($0.05/$0.10 USD) - 2024/01/02 03:04:05 ET",
        "Table 'T' 6-max Seat #1 is the button",
        'Seat 1: Ann ($10 in chips)',
        'Seat 2: Bob ($10 in chips)',
        'Ann: posts small blind $0.05',
        'Bob: posts big blind $0.10',
        'Ann: raises $0.20 to $0.30',
        'Bob: folds',
        'Uncalled bet ($0.20) returned to Ann',
        'Ann collected $0.20 from pot',
        '--- Summary ---',
        'Seat 1: Ann (button) (small blind) collected ($0.20)',
        'Seat 2: Bob (big blind) folded before Flop',
        'Seat 7: Zed (button) folded before Flop',
      ),
    );
    expect(hand.players.map((p) => p.name)).toEqual(['Ann', 'Bob']);
    expect(hand.actions.filter((a) => a.type === 'WIN_POT')).toEqual([act(1, 'WIN_POT', 0.2)]);
  });

  it('takes each blind after its words, not a digit in a name', () => {
    const hand = readHandText(text('Seat 1: Bob7 (100)', 'Seat 2: Al9 (100)', 'Bob7: posts small blind $0.25', 'Al9: posts big blind $0.50'));
    expect(hand.stakes).toEqual({ sb: 0.25, bb: 0.5 });
    expect(hand.actions).toEqual([act(1, 'POST_SB', 0.25), act(2, 'POST_BB', 0.5)]);
  });

  it('never reads chat or quoted words as an action', () => {
    const hand = readHandText(
      text('Seat 1: Ann (100)', 'Seat 2: Bob (100)', 'Ann said, "Bob folds too often, I raises to 99"', 'Bob said, "calls 5', 'Bob: "I fold" checks'),
    );
    expect(hand.actions).toEqual([act(2, 'CHECK', 0)]);
  });

  it.each<[string, string, HandAction | null]>([
    ['raise with "to"', 'Bob: raises 2 to 6', act(2, 'RAISE', 6)],
    ['call with a currency sign', 'Bob: calls $0.04', act(2, 'CALL', 0.04)],
    ['call with the number', 'Bob calls 12,5', act(2, 'CALL', 12.5)],
    ['bet in French', 'Bob mise 3 et bets 4', act(2, 'BET', 4)],
    ['raise in French', 'Bob raises 2 à 7', act(2, 'RAISE', 7)],
    ['a "to" inside a name is no "to"', 'Bob: raises 3 Pluto 8', act(2, 'RAISE', 8)],
    ['posts with "the"', 'Bob posts the big blind 2', act(2, 'POST_BB', 2)],
    ['an ante is no action', 'Bob posts ante 1', null],
    ['a dead blind is no action', 'Bob posts dead 1', null],
    ['a line with nobody on it', 'Nobody: folds', null],
    ['seat and position labels before the name', 'Seat 2: BTN: Bob folds', act(2, 'FOLD', 0)],
  ])('%s', (_name, line, action) => {
    const hand = readHandText(text('Seat 1: Al (100)', 'Seat 2: Bob (100)', line));
    expect(hand.actions).toEqual(action ? [action] : []);
  });

  it('gives a line to the longest name that begins it', () => {
    const hand = readHandText(text('Seat 1: Al (100)', 'Seat 2: Alice (100)', 'Alice folds', 'Al folds'));
    expect(hand.actions).toEqual([act(2, 'FOLD', 0), act(1, 'FOLD', 0)]);
  });

  it.each<[string, string, number]>([
    ['a comma groups thousands', 'Seat 3: Ann (1,500 in chips)', 1500],
    ['a comma groups thousands before the decimals', 'Seat 3: Ann ($1,234.50 in chips)', 1234.5],
    ['a blank groups thousands', 'Seat 3: Ann (1 500 in chips)', 1500],
    ['dots group thousands where a comma is the decimal point', 'Seat 3: Ann (1.500,00 € in chips)', 1500],
    ['a comma is the decimal point where the room writes it so', 'Seat 3: Ann (1,50 €)', 1.5],
    ['a currency sign', 'Seat 3: Ann ($2.00 in chips)', 2],
    ['no digit', 'Seat 3: Ann (sitting out)', 0],
    ['a currency word and a blank', 'Seat 3: Ann (€ 12.50)', 12.5],
    ['the chips beside a bounty', 'Seat 3: Ann (1,500 in chips, $2.50 bounty)', 1500],
    ['a bounty before the chips', 'Seat 3: Ann ($2.50 bounty, 1,500 in chips)', 1500],
    ['a bare chip count beside a bounty', 'Seat 3: Ann (20000, 2.50€ bounty)', 20000],
  ])('a seat line: %s', (_name, line, stack) => {
    expect(readHandText(line).players).toEqual([{ seat: 3, name: 'Ann', initial_stack: stack, cards: [], is_hero: false }]);
  });

  it('marks the hero only by exact name, and not without cards', () => {
    expect(readHandText(text('Seat 1: Ann (1)', 'Dealt to Anne [Ah Kd]')).players[0].is_hero).toBe(false);
    expect(readHandText(text('Seat 1: Ann (1)', 'Dealt to Ann')).players[0].is_hero).toBe(false);
    expect(readHandText(text('Seat 1: Ann (1)', 'Dealt to Ann [Ah Kd]')).players[0]).toEqual({
      seat: 1,
      name: 'Ann',
      initial_stack: 1,
      cards: ['Ah', 'Kd'],
      is_hero: true,
    });
  });

  it('adds no player for an empty name or a seat read before', () => {
    expect(readHandText(text('Seat 1:  (100)', 'Seat 2: Bob (100)', 'Seat 2: Bo (5)')).players.map((p) => p.name)).toEqual(['Bob']);
  });

  it('keeps the defaults for a text without stakes, and mends blinds that cannot be', () => {
    expect(readHandText('hello').stakes).toEqual({ sb: 0.5, bb: 1 });
    expect(readHandText('Small blind 5').stakes).toEqual({ sb: 5, bb: 10 });
    expect(readHandText('Big blind 0').stakes).toEqual({ sb: 0.5, bb: 1 });
    expect(readHandText('Game (2/5) x)').stakes).toEqual({ sb: 2, bb: 5 });
    expect(readHandText('Game (2/5)').stakes).toEqual({ sb: 0.5, bb: 1 });
  });

  it('names players "Player n" when asked to', () => {
    const hand = readHandText(text('Seat 4: Ann (1)', 'Seat 2: Bob (1)'), { anonymize_players: true });
    expect(hand.players.map((p) => p.name)).toEqual(['Player 1', 'Player 2']);
  });

  it('reads cards from brackets, else from the whole text', () => {
    expect(cardsOf('*** TURN *** [Ah Kd 5c] [2s]')).toEqual(['Ah', 'Kd', '5c', '2s']);
    expect(cardsOf('shows Ah Kd')).toEqual(['Ah', 'Kd']);
    expect(cardsOf('[Ah Kd] and 7c outside')).toEqual(['Ah', 'Kd']);
    expect(cardsOf('[ah 1d 10h]')).toEqual([]);
  });

  it.each<[string, string]>([
    ['carriage returns only', 'Seat 1: Ann (1)\rSeat 2: Bob (2)\rBob folds'],
    ['a byte-order mark and NULs', '\uFEFFSeat 1: Ann (1)\n\0\nSeat 2: Bob (2)\r\nBob folds\0'],
  ])('reads any text: %s', (_name, input) => {
    const hand = readHandText(input);
    expect(hand.players.map((p) => p.name)).toEqual(['Ann', 'Bob']);
    expect(hand.actions).toEqual([act(2, 'FOLD', 0)]);
  });

  it('reads an empty or odd text as an empty hand, and refuses what is not text', () => {
    expect(readHandText('')).toEqual(base({}));
    expect(readHandText('[[[[ (((( ]] ))')).toEqual(base({}));
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(() => readHandText(42)).toThrow(PARSE_FAILED);
    expect(logged).toHaveBeenCalledWith('Parsing failed', expect.any(TypeError));
  });

  it('reads a megabyte line and twenty thousand seat lines', () => {
    const long = `Seat 1: Ann (${'9'.repeat(1_000_000)})`;
    expect(readHandText(long).players[0].initial_stack).toBe(0);
    const seats = Array.from({ length: 20_000 }, (_, i) => `Seat ${i + 1}: P${i} ([${i})`).join('\n');
    const hand = readHandText(`${seats}\nP19999 folds`);
    expect(hand.players).toHaveLength(20_000);
    expect(hand.actions).toEqual([act(20_000, 'FOLD', 0)]);
  });
});
