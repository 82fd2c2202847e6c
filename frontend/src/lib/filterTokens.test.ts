import { describe, expect, it } from 'vitest';
import {
  cardGameText,
  clickOption,
  compactCount,
  handsTotalText,
  readGames,
  severalText,
  siteOptions,
  siteText,
  tableSizeText,
  tickedValues,
  toggleOption,
} from './filterTokens';

describe('token texts', () => {
  it.each([
    ['NLHE', 'NLHE'],
    ['PLO', 'PLO4'],
    ['NLHE,PLO', 'NLHE·PLO4'],
    ['', 'NLHE·PLO4'],
  ])('card game %j reads %s', (value, text) => expect(cardGameText(value)).toBe(text));

  it.each([
    ['', 'All'],
    ['6MAX', '6MAX'],
    ['6max', '6MAX'],
    ['3MAX,6MAX,9MAX', '3-9 players'],
    ['HU,6MAX', '2, 4-6 players'],
    ['3MAX,6MAX', '3-6 players'],
    ['6MAX,3MAX', '3-6 players'],
    ['HU,9MAX', '2, 7-9 players'],
    ['HU,3MAX', '2-3 players'],
    ['8MAX,9MAX', '7-9 players'],
    ['HU,3MAX,6MAX,9MAX', '2-9 players'],
    ['6MAX,10MAX', '6MAX·10MAX'],
    ['HU,3MAX,12MAX', 'HU +2'],
  ])('table size %j reads %s', (value, text) => expect(tableSizeText(value)).toBe(text));

  it.each([
    [[], 'All sites'],
    [['Winamax'], 'Winamax'],
    [['Winamax', 'PokerStars'], '2 sites'],
  ])('sites %j read %s', (selection, text) => expect(siteText(selection)).toBe(text));

  it.each([
    [['NLHE', 'PLO4'], 'NLHE·PLO4'],
    [['ABCDEF', 'GHIJKL'], 'ABCDEF +1'],
    [['ABCDE', 'FGHIJK'], 'ABCDE·FGHIJK'],
  ])('several values %j read %s', (labels, text) => expect(severalText(labels)).toBe(text));

  it.each([
    [0, '0'],
    [999, '999'],
    [1000, '1k'],
    [12_400, '12k'],
    [999_499, '999k'],
    [1_000_000, '1.0M'],
    [1_234_567, '1.2M'],
    [Number.NaN, '—'],
  ])('%d hands count as %s', (value, text) => expect(compactCount(value)).toBe(text));

  it('hides the total while it is 0 or not reported', () => {
    expect(handsTotalText(null)).toBeNull();
    expect(handsTotalText(0)).toBeNull();
    expect(handsTotalText(12_345)).toBe('12k hands');
    expect(handsTotalText(1)).toBe('1 hand');
  });
});

describe('the sites offered', () => {
  it('sums each site, most hands first, ties in the order first seen', () => {
    const games = readGames({
      games: [
        { site: 'B', hand_count: 10 },
        { site: 'A', hand_count: 5 },
        { site: 'C', hand_count: 1500 },
        { site: 'A', hand_count: 5 },
        { site: 'D', hand_count: 'x' },
        { hand_count: 3 },
        null,
      ],
    });
    expect(siteOptions(games)).toEqual([
      { value: 'C', label: 'C', sublabel: '2k' },
      { value: 'B', label: 'B', sublabel: '10' },
      { value: 'A', label: 'A', sublabel: '10' },
      { value: 'D', label: 'D', sublabel: '0' },
    ]);
  });

  it.each([{}, null, { games: 'x' }, []])('reads %j as no games', (reply) => expect(readGames(reply)).toEqual([]));
});

describe('lists of several choices', () => {
  const all = ['HU', '3MAX', '6MAX', '9MAX'];
  it.each<[string[], string, string[]]>([
    [[], 'HU', ['HU']],
    [['HU'], 'HU', []],
    [['HU', '6MAX'], 'HU', ['HU']],
  ])('a click on the text with %j chosen and %s clicked gives %j', (choice, value, next) => {
    expect(clickOption(choice, value)).toEqual(next);
  });

  it.each<[string[], string, boolean, string[]]>([
    [[], 'HU', false, ['3MAX', '6MAX', '9MAX']],
    [['HU'], 'HU', false, []],
    [['HU'], '6MAX', false, ['HU', '6MAX']],
    [['HU', '3MAX', '6MAX'], '9MAX', false, []],
    [[], 'HU', true, ['HU']],
  ])('a box click with %j chosen on %s (cleared: %s) gives %j', (choice, value, cleared, next) => {
    expect(toggleOption(choice, value, all, cleared)).toEqual(next);
  });

  it('ticks every row while nothing is chosen, none once "All" cleared them', () => {
    expect([...tickedValues([], all, false)]).toEqual(all);
    expect([...tickedValues([], all, true)]).toEqual([]);
    expect([...tickedValues(['HU'], all, true)]).toEqual(['HU']);
  });
});
