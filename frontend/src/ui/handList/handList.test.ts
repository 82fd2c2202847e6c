import { describe, expect, it } from 'vitest';
import { cellToken, resultCell, shownColumns, streetTokens, strengthCell, toggleColumn } from './handCells';
import { appendRows, baseQuery, keyOfSort, listQuery, nextSort, pagePath, readHandRow, readHandsPage, sortOfKey, type HandRow } from './handQuery';

const row = (hand_id: string, over: Partial<HandRow> = {}): HandRow => ({
  hand_id,
  hole_cards: [],
  board: [],
  action_tokens: { pf: [], flop: [], turn: [], river: [] },
  seats: [],
  ...over,
});

describe('the list query', () => {
  const scope = { variant: 'CASH_NLHE,CASH_PLO', tableSizes: '3MAX,6MAX', rooms: ['Winamax', 'A&B=C'], marked: false, timeRanges: '' };

  it('encodes every value but the time range, and adds the sort unless newest first', () => {
    const base = baseQuery({ ...scope, marked: true, timeRanges: '100-4102444799' });
    expect(base).toBe('variant=CASH_NLHE%2CCASH_PLO&table_size=3MAX%2C6MAX&site=Winamax%2CA%26B%3DC&marked=1&time_ranges=100-4102444799');
    expect(listQuery(base, 'recent')).toBe(base);
    expect(listQuery(base, 'loss')).toBe(`${base}&sort=loss`);
    expect(new URLSearchParams(base).get('site')).toBe('Winamax,A&B=C');
  });

  it('continues by cursor, encoded, or by offset', () => {
    expect(pagePath('q=1', null)).toBe('/api/hand-stats/hands?q=1');
    expect(pagePath('q=1', { cursor: { ts: '2024-03-05T14:07:00+01:00', id: 'a/b' } })).toBe(
      '/api/hand-stats/hands?q=1&before_ts=2024-03-05T14%3A07%3A00%2B01%3A00&before_id=a%2Fb',
    );
    expect(pagePath('q=1', { offset: 200 })).toBe('/api/hand-stats/hands?q=1&offset=200');
  });

  it.each([
    [{ next: { ts: '1', id: 'x' }, has_more: true, next_offset: 50 }, { cursor: { ts: '1', id: 'x' } }],
    [{ has_more: true, next_offset: 50 }, { offset: 50 }],
    [{ has_more: false, next_offset: 50 }, null],
    [{ has_more: true }, null],
    [{ next: { ts: '1' } }, null],
    [{}, null],
  ])('a reply %j continues at %j', (reply, next) => {
    expect(readHandsPage(reply).next).toEqual(next);
  });

  it('drops rows without a hand id and adds only new hands of a next page', () => {
    const page = readHandsPage({ hands: [{ hand_id: 'a' }, { hand_id: 7 }, {}, { hand_id: 'b' }, { hand_id: 'a' }] });
    expect(page.rows.map((r) => r.hand_id)).toEqual(['a', 'b', 'a']);
    expect(appendRows([row('a'), row('b')], [row('b'), row('c'), row('c')]).map((r) => r.hand_id)).toEqual(['a', 'b', 'c']);
  });

  it('maps sort keys to the table sort and back', () => {
    for (const key of ['recent', 'oldest', 'loss', 'win'] as const) expect(keyOfSort(sortOfKey(key))).toBe(key);
    expect(sortOfKey('anything')).toEqual({ column: 'date', direction: 'desc' });
    expect(nextSort({ column: 'date', direction: 'desc' }, 'date')).toEqual({ column: 'date', direction: 'asc' });
    expect(nextSort({ column: 'date', direction: 'asc' }, 'result')).toEqual({ column: 'result', direction: 'desc' });
  });
});

describe('cells', () => {
  it.each<[number | undefined, string, string]>([
    [undefined, '—', 'none'],
    [0.004, '0 bb', 'zero'],
    [-0.004, '0 bb', 'zero'],
    [-1.25, '-1.2 bb', 'loss'],
    [12.04, '+12 bb', 'gain'],
    [1234.56, '+1,234.6 bb', 'gain'],
    [-20000, '-20,000 bb', 'loss'],
    [0.05, '+0.1 bb', 'gain'],
    [Number.NaN, '—', 'none'],
  ])('a result of %s reads %s', (value, text, tone) => expect(resultCell(value)).toEqual({ text, tone }));

  it.each([
    [
      { t: 'R', amt: 12.5 },
      { text: 'R13', player: 1 },
    ],
    [
      { t: 'B', amt: 2.25 },
      { text: 'B2.3', player: 1 },
    ],
    [
      { t: 'C', amt: 3 },
      { text: 'C3', player: 1 },
    ],
    [
      { t: 'X', amt: 0 },
      { text: 'X', player: 1 },
    ],
    [{ t: 'F' }, { text: 'F', player: null }],
    [
      { t: 'F', subject: true },
      { text: 'F', player: 0 },
    ],
    [
      { t: 'R', amt: 4, p: 3 },
      { text: 'R4', player: 3 },
    ],
  ])('the token %j reads %j', (token, cell) => expect(cellToken(token)).toEqual(cell));

  it('drops folds of uninvolved players, with "F.." standing in when nothing else is left', () => {
    expect(streetTokens([{ t: 'F' }, { t: 'R', amt: 3 }])).toEqual([{ text: 'R3', player: 1 }]);
    expect(streetTokens([{ t: 'F' }, { t: 'F' }])).toEqual([{ text: 'F..', player: null }]);
    expect(streetTokens([])).toEqual([]);
  });

  it.each([
    ['TwoPair+FD+GS+BoardPair', { made: 'TwoPair', draws: 'FD+GS', board: 'Pair', title: 'TwoPair · FD+GS' }],
    ['Set+BoardTrips+BoardPair+1overs+WRAP', { made: 'Set', draws: 'Wrap+1 over', board: 'Trips', title: 'Set · Wrap+1 over' }],
    ['', { made: '—', draws: '', board: '', title: '—' }],
    [undefined, { made: '—', draws: '', board: '', title: '—' }],
  ])('strength %j', (strength, cell) => expect(strengthCell(strength)).toEqual(cell));

  it('reads a row of any shape without failing', () => {
    expect(
      readHandRow({
        hand_id: 'h',
        hole_cards: 'AhKd',
        board: 'AhKdQs',
        seats: [{ pos: 'BTN' }, 'x', { alias: 3 }],
        net_won: 'big',
        action_tokens: { pf: [{ t: 'R', amt: 'x' }, { amt: 3 }] },
      }),
    ).toEqual(row('h', { hole_cards: ['Ah', 'Kd'], seats: [{ pos: 'BTN' }, {}, {}], action_tokens: { pf: [{ t: 'R' }], flop: [], turn: [], river: [] } }));
  });
});

describe('column choice', () => {
  it('shows the chosen columns in table order, all when none is a column', () => {
    expect(shownColumns(['date', 'matchup'])).toEqual(['matchup', 'date']);
    expect(shownColumns(['nope'])).toHaveLength(8);
  });

  it('never removes the last column', () => {
    expect(toggleColumn(['date'], 'date')).toBeNull();
    expect(toggleColumn(['date', 'pf'], 'date')).toEqual(['pf']);
    expect(toggleColumn(['date'], 'matchup')).toEqual(['matchup', 'date']);
  });
});
