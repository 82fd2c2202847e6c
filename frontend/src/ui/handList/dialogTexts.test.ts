import { describe, expect, it } from 'vitest';
import type { ParsedHand } from '../../lib/replay/types';
import { bbText, forumText } from './forumText';
import { headerLines, money } from './handHeader';

const HAND: ParsedHand = {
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
    { seat: 2, name: 'V', initial_stack: 45.5, cards: ['Qs', 'Qc'], is_hero: false },
    { seat: 3, name: 'C', initial_stack: 120, cards: [], is_hero: false },
  ],
  actions: [
    { player_seat: 2, type: 'POST_SB', amount: 0.5, street: 'PREFLOP' },
    { player_seat: 3, type: 'POST_BB', amount: 1, street: 'PREFLOP' },
    { player_seat: 1, type: 'RAISE', amount: 3, street: 'PREFLOP' },
    { player_seat: 2, type: 'CALL', amount: 2.5, street: 'PREFLOP' },
    { player_seat: 3, type: 'FOLD', amount: 0, street: 'PREFLOP' },
    { player_seat: 2, type: 'CHECK', amount: 0, street: 'FLOP' },
    { player_seat: 1, type: 'BET', amount: 4.5, street: 'FLOP' },
    { player_seat: 2, type: 'ALL_IN', amount: 42.5, street: 'FLOP' },
    { player_seat: 1, type: 'CALL', amount: 38, street: 'FLOP' },
    { player_seat: 1, type: 'WIN_POT', amount: 92, street: 'SHOWDOWN' },
  ],
  streets: [
    { street: 'PREFLOP', cards: [], pot_start: 0 },
    { street: 'FLOP', cards: ['Ks', '7d', '2c'], pot_start: 0 },
    { street: 'TURN', cards: ['9h'], pot_start: 0 },
    { street: 'RIVER', cards: ['3s'], pot_start: 0 },
  ],
  winners: [{ seat: 1, amount: 92 }],
};

describe('the dialog header', () => {
  it('writes the game, the blinds posted and the table, site and date', () => {
    const previous = process.env.TZ;
    process.env.TZ = 'UTC';
    expect(headerLines(HAND, null, 'en-GB')).toEqual({ first: 'NL Holdem · €0.50/€1', second: 'Nice 05 · Winamax · 5 Mar 2024, 14:07' });
    // The list's time of the hand wins over the hand's own.
    expect(headerLines(HAND, '2024-03-06 09:30:00', 'en-GB').second).toBe('Nice 05 · Winamax · 6 Mar 2024, 09:30');
    process.env.TZ = previous;
    expect(headerLines({ ...HAND, stakes: { sb: 1, bb: 2, ante: 0.25 }, actions: [], currency: 'XYZ', table_name: ' winamax ', date: 'later' })).toEqual({
      first: 'NL Holdem · XYZ 1/XYZ 2 (ante XYZ 0.25)',
      second: 'winamax · later',
    });
    expect(headerLines({ ...HAND, table_name: '', site: undefined, date: undefined }).second).toBeNull();
  });

  it('writes money whole when whole', () => {
    expect([money(2, 'USD'), money(0.25, 'GBP'), money(Number.NaN, 'USD')]).toEqual(['$2', '£0.25', '—']);
  });
});

describe('the forum text', () => {
  it('writes a hand street by street in big blinds, with the showdown and the link', () => {
    expect(forumText(HAND, 'https://tavelrune.app', 'a/b')).toBe(
      [
        '0.5/1 · 6-max',
        'BTN (Hero) 100bb · SB 45.5bb · BB 120bb',
        'Hero: Ah Kd',
        '',
        'Preflop: BTN raises to 3bb, SB calls 2.5bb, BB folds',
        'Flop [Ks 7d 2c] (7bb): SB checks, BTN bets 4.5bb, SB all-in 42.5bb, BTN calls 38bb',
        'Turn [9h] (92bb)',
        'River [3s] (92bb)',
        'Shows: SB Qs Qc',
        'Wins: BTN 92bb',
        '',
        'https://tavelrune.app/hand/a%2Fb',
      ].join('\n'),
    );
  });

  it.each([
    [45.54, '45.5bb'],
    [100.4, '100bb'],
    [3, '3bb'],
    [Number.NaN, '—'],
  ])('writes %d big blinds as %s', (value, text) => expect(bbText(value)).toBe(text));
});
