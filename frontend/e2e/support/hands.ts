// Hands for the tests: list rows, a structured hand and a room's text.
const POSITIONS = ['BTN', 'SB', 'BB', 'UTG', 'HJ', 'CO'];
const CARDS = ['Ah', 'Kd', 'Qs', 'Jc', 'Th', '9d', '8s', '7c', '6h', '5d', '4s', '3c', '2h'];

export function handRow(i: number, over: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    hand_id: `h${i}`,
    hole_cards: [CARDS[i % 13], CARDS[(i + 5) % 13]],
    board: i % 3 === 0 ? [] : [CARDS[(i + 1) % 13], CARDS[(i + 2) % 13], CARDS[(i + 3) % 13], CARDS[(i + 4) % 13]],
    action_tokens: {
      pf: [{ t: 'R', amt: 2.5, subject: true }, { t: 'F' }, { t: 'C', amt: 2.5, p: 1 }],
      flop:
        i % 3 === 0
          ? []
          : [
              { t: 'B', amt: 3.3, subject: true },
              { t: 'C', amt: 3.3, p: 1 },
            ],
      turn: [],
      river: [],
    },
    seats: [
      { pos: POSITIONS[i % 6], alias: 'REG' },
      { pos: POSITIONS[(i + 2) % 6], alias: 'FISH_PASSIVE' },
    ],
    strength: i % 2 ? 'TwoPair+FD+BoardPair' : 'HighCard+GS',
    net_won: ((i % 7) - 3) * 1.55,
    timestamp: `2024-03-${String((i % 27) + 1).padStart(2, '0')} 14:${String(i % 60).padStart(2, '0')}:00`,
    raw_text: '',
    ...over,
  };
}

export const PARSED_HAND = {
  hand_id: 'h1',
  variant: 'NL Holdem',
  stakes: { sb: 0.5, bb: 1, ante: 0 },
  currency: 'EUR',
  table_name: 'Nice 05',
  site: 'Winamax',
  date: '2024-03-05T14:07:00',
  dealer_seat: 1,
  max_players: 6,
  players: [
    { seat: 1, name: 'Hero', initial_stack: 100, cards: ['Ah', 'Kd'], is_hero: true },
    { seat: 2, name: 'Villain', initial_stack: 85.5, cards: ['Qs', 'Qc'], is_hero: false },
    { seat: 3, name: 'Carl', initial_stack: 120, cards: [], is_hero: false },
    { seat: 4, name: 'Dora', initial_stack: 64, cards: [], is_hero: false },
    { seat: 5, name: 'Ed', initial_stack: 100, cards: [], is_hero: false },
    { seat: 6, name: 'Flo', initial_stack: 230, cards: [], is_hero: false },
  ],
  actions: [
    { player_seat: 2, type: 'POST_SB', amount: 0.5, street: 'PREFLOP' },
    { player_seat: 3, type: 'POST_BB', amount: 1, street: 'PREFLOP' },
    { player_seat: 4, type: 'FOLD', amount: 0, street: 'PREFLOP' },
    { player_seat: 5, type: 'CALL', amount: 1, street: 'PREFLOP' },
    { player_seat: 6, type: 'FOLD', amount: 0, street: 'PREFLOP' },
    { player_seat: 1, type: 'RAISE', amount: 4, street: 'PREFLOP' },
    { player_seat: 2, type: 'CALL', amount: 3.5, street: 'PREFLOP' },
    { player_seat: 3, type: 'FOLD', amount: 0, street: 'PREFLOP' },
    { player_seat: 5, type: 'CALL', amount: 3, street: 'PREFLOP' },
    { player_seat: 2, type: 'CHECK', amount: 0, street: 'FLOP' },
    { player_seat: 5, type: 'CHECK', amount: 0, street: 'FLOP' },
    { player_seat: 1, type: 'BET', amount: 9, street: 'FLOP' },
    { player_seat: 2, type: 'RAISE', amount: 27, street: 'FLOP' },
    { player_seat: 5, type: 'FOLD', amount: 0, street: 'FLOP' },
    { player_seat: 1, type: 'ALL_IN', amount: 96, street: 'FLOP', is_all_in: true },
    { player_seat: 2, type: 'CALL', amount: 54.5, street: 'FLOP', is_all_in: true },
  ],
  streets: [
    { street: 'PREFLOP', cards: [], pot_start: 0 },
    { street: 'FLOP', cards: ['Ks', '7d', '2c'], pot_start: 13 },
    { street: 'TURN', cards: ['9h'], pot_start: 0 },
    { street: 'RIVER', cards: ['3s'], pot_start: 0 },
  ],
  winners: [{ seat: 1, amount: 184 }],
};

export const ROOM_TEXT = [
  "PokerStars Hand #250123456789: Hold'em No Limit ($0.01/$0.02 USD) - 2024/03/05 14:07:33 CET",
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
  'Ann: folds',
  'Carl collected $0.15 from pot',
  '*** SUMMARY ***',
  'Seat 3: Carl collected ($0.15)',
].join('\n');

/**
 * A hand of many small raises on every street, long enough that the dialog's history pane scrolls
 * and a player steps through it by holding a key down.
 */
export function longHand(raisesPerStreet = 14): typeof PARSED_HAND {
  const actions: Array<(typeof PARSED_HAND)['actions'][number]> = [
    { player_seat: 2, type: 'POST_SB', amount: 0.5, street: 'PREFLOP' },
    { player_seat: 3, type: 'POST_BB', amount: 1, street: 'PREFLOP' },
  ];
  for (const street of ['PREFLOP', 'FLOP', 'TURN', 'RIVER']) {
    let bet = street === 'PREFLOP' ? 1 : 0;
    for (let k = 0; k < raisesPerStreet; k += 1) {
      bet += 1;
      actions.push({ player_seat: k % 2 === 0 ? 1 : 2, type: bet === 1 ? 'BET' : 'RAISE', amount: bet, street });
    }
    actions.push({ player_seat: raisesPerStreet % 2 === 0 ? 1 : 2, type: 'CALL', amount: 1, street });
  }
  return { ...PARSED_HAND, players: PARSED_HAND.players.map((p) => ({ ...p, initial_stack: 1000 })), actions, winners: [{ seat: 1, amount: 200 }] };
}
