// Breakdown trees from result rows, their formats, and the dashboard's request addresses.
process.env.TZ = 'Europe/Paris';

import { describe, expect, it } from 'vitest';
import { aggregate, readResultRows, sessionLevels, sessionTable, splitRow, stakeTable, stakeValue } from './breakdown';
import type { ResultNode, ResultRow } from './breakdownTypes';
import { handsText, rateText, shortNumber, winRate, wonText, yTick } from './formats';
import { curvePath, groupingsOf, handsPath, resultsPath, type ScopeQuery } from './queries';
import { columnWidths, deepestLevel, nextSort, openDownTo } from '../treeLayout';

const labels = (nodes: ResultNode[]): unknown[] => nodes.map((n) => (n.children.length ? [n.label, labels(n.children)] : n.label));
const row = (stake: string, hands: number, extra: Partial<ResultRow> = {}): ResultRow => ({ stake, site: 'Winamax', hands, won_bb: hands / 10, ...extra });

describe('splitting a row', () => {
  it.each([
    [
      { site: 'PokerStars', stake: 'NL50', game: 'Ante' },
      { site: 'PokerStars', stake: 'NL50', game: 'Ante' },
    ],
    [{ game_type: 'Winamax NL50 No Ante' }, { site: 'Winamax', stake: 'NL50', game: 'No Ante' }],
    [
      { game_type: 'Big Site 100BB+ Straddle', game: 'Ante' },
      { site: 'Big Site', stake: '100BB+', game: 'Ante' },
    ],
    [
      { game_type: 'iPoker $10-25 MTT', site: 'Mine' },
      { site: 'Mine', stake: '$10-25', game: 'MTT' },
    ],
    [{ game_type: 'iPoker $? x' }, { site: 'iPoker', stake: '$?', game: 'x' }],
    [{ game_type: 'Winamax nl2k' }, { site: 'Winamax', stake: 'nl2k', game: '' }],
    [
      { game_type: 'Home game', game: 'Ante' },
      { site: 'Home game', stake: '', game: 'Ante' },
    ],
    [{}, { site: '', stake: '', game: '' }],
  ])('%o', (r, expected) => {
    expect(splitRow(r)).toEqual(expected);
  });

  it.each([
    ['$0-2', 1],
    ['$?', 11],
    ['100BB', 100],
    ['150BB+', 150],
    ['NL50', 50],
    ['PL 2 k', 2000],
    ['FL2k', 2000],
    ['$3-7', null],
    ['Winamax', null],
  ])('stake value of %s', (label, value) => {
    expect(stakeValue(label)).toBe(value);
  });
});

describe('stake tables', () => {
  const rows = [
    row('NL50', 100, { game: 'No Ante' }),
    row('NL50', 50, { game: 'Ante' }),
    row('NL2', 10),
    row('NL10', 20),
    row('NL25', 5),
    row('NL100', 1),
    row('NL200', 2),
    row('NL500', 3),
    row('NL2k', 4),
    row('', 7, { site: '', game_type: 'Mystery' }),
  ];

  it('groups games under their stake, ordered by stake value, "Summary" first', () => {
    expect(labels(stakeTable(rows, 'grouped'))).toEqual([
      'Summary',
      'NL2',
      'NL10',
      'NL25',
      ['NL50', ['NL50 Classic', 'NL50 Ante']],
      'NL100',
      'NL200',
      'NL500',
      'NL2k',
      'Mystery',
    ]);
    const nl50 = stakeTable(rows, 'grouped')[4];
    expect(nl50).toMatchObject({ id: 'stake::NL50', hands: 150, kind: 'stake', value: 50, chartRow: { bbLevels: [0.5], stackBuckets: [], gameTypes: [] } });
    expect(nl50.children[0]).toMatchObject({
      id: 'stake::NL50|No Ante',
      level: 1,
      kind: 'game',
      chartRow: { id: 'NL50|No Ante', bbLevels: [0.5], gameTypes: ['No Ante'] },
    });
  });

  it('puts games at the top level in Raw mode', () => {
    expect(labels(stakeTable(rows, 'raw')).slice(0, 6)).toEqual(['Summary', 'NL2', 'NL10', 'NL25', 'NL50 Classic', 'NL50 Ante']);
    expect(stakeTable(rows, 'raw')[4].level).toBe(0);
  });

  it('gathers stakes into tiers in Abstract mode, the untiered after them', () => {
    const table = stakeTable(rows, 'abstract');
    expect(labels(table)).toEqual([
      'Summary',
      ['Micro', ['NL2', 'NL10']],
      ['Small', ['NL25', ['NL50', ['NL50 Classic', 'NL50 Ante']]]],
      ['Mid', ['NL100', 'NL200']],
      ['High', ['NL500']],
      ['Nosebleed', ['NL2k']],
      'Mystery',
    ]);
    const small = table[2];
    expect(small).toMatchObject({ id: 'tier::stake:small', hands: 155, value: 25, chartRow: { bbLevels: [0.25, 0.5], stackBuckets: [], gameTypes: [] } });
    expect(small.children[1].children[0].level).toBe(2);
  });

  it('tiers stack classes by their bucket and gives them bucket limits', () => {
    const stacks = [row('100BB', 10), row('70BB', 5), row('20BB', 1), row('999BB', 1)];
    const table = stakeTable(stacks, 'abstract');
    // A class label of no bucket has a stake value all the same, and goes by it.
    expect(labels(table)).toEqual(['Summary', ['Short', ['20BB']], ['Deep', ['70BB', '100BB']], ['High', ['999BB']]]);
    expect(table[2].chartRow).toMatchObject({ stackBuckets: ['60-80bb', '80-120bb'], bbLevels: [] });
    expect(table[3].chartRow).toBeNull();
  });

  it('never offers buy-ins to the curve but filters their hands by class', () => {
    const table = stakeTable([row('$10-25', 10, { game: 'KO' }), row('$0-2', 3)], 'abstract');
    expect(labels(table)).toEqual(['Summary', '$0-2', '$10-25']);
    expect(table[2].chartRow).toBeNull();
    expect(table[2].handsFilter).toMatchObject({ stakeBuckets: ['$10-25'], gameTypes: [], hands: 10 });
  });

  it('labels two games that show alike by their own text', () => {
    const table = stakeTable([row('NL50', 1, { game: 'No Ante' }), row('NL50', 1, { game: 'Classic' }), row('NL50', 1)], 'grouped');
    expect(labels(table)[1]).toEqual(['NL50', ['NL50 No Ante', 'NL50 Classic', 'NL50']]);
  });

  it('has no rows without rows, and aggregates with weighted means and one currency only', () => {
    expect(stakeTable([], 'grouped')).toEqual([]);
    expect(aggregate([row('a', 100, { vpip: 20, currency: 'USD' }), row('b', 300, { vpip: 40, currency: 'USD' })])).toMatchObject({
      hands: 400,
      vpip: 35,
      currency: 'USD',
    });
    expect(aggregate([row('a', 1, { currency: 'USD' }), row('b', 1, { currency: 'EUR' })]).currency).toBeNull();
    expect(aggregate([row('a', -5, { vpip: 50 })])).toMatchObject({ hands: 0, vpip: 0 });
  });

  it('reads replies of the wrong shape as missing members', () => {
    expect(readResultRows({ rows: [] })).toEqual([]);
    // A figure too large for a double, as a JSON reply can carry one.
    // eslint-disable-next-line no-loss-of-precision
    expect(readResultRows([null, { stake: 5, hands: '3', won_bb: 1e400 }])).toEqual([
      expect.objectContaining({ stake: undefined, hands: undefined, won_bb: undefined }),
    ]);
  });
});

describe('session tables', () => {
  const at = (local: string) => new Date(local).getTime() / 1000;

  it('labels sessions newest first, with stakes under a session of several', () => {
    const rows: ResultRow[] = [
      { stake: 'NL50', site: 'W', hands: 100, session_start: at('2025-03-05T14:05:00'), session_end: at('2025-03-05T15:10:00') },
      { stake: 'NL10', site: 'W', hands: 10, session_start: at('2025-03-06T09:00:00'), session_end: at('2025-03-06T09:00:20'), live: true },
      { stake: 'NL100', site: 'W', hands: 5, session_start: at('2025-03-06T09:00:00'), session_end: at('2025-03-06T09:30:00') },
      { stake: 'NL50', hands: 1 },
      { stake: 'NL50', hands: 1, session_start: 1e300 },
    ];
    const table = sessionTable(rows);
    expect(labels(table)).toEqual(['Summary', ['Live · 6 Mar · 09:00 · 30m', ['NL10', 'NL100']], '5 Mar · 14:05 · 1h05 · NL50']);
    expect(table[0].hands).toBe(115);
    const start = at('2025-03-06T09:00:00');
    expect(table[1].chartRow).toEqual({
      id: `session::${start}`,
      label: 'Live · 6 Mar · 09:00 · 30m',
      bbLevels: [],
      stackBuckets: [],
      gameTypes: [],
      timeRanges: [[start, start + 1800]],
    });
    expect(table[1].children[1].chartRow).toEqual({
      id: `session::${start}|NL100`,
      label: 'Live · 6 Mar · 09:00 · 30m NL100',
      bbLevels: [1],
      stackBuckets: [],
      gameTypes: [],
      timeRanges: [[start, start + 1800]],
    });
    expect(table[1].children[1].handsFilter.label).toBe('Live · 6 Mar · 09:00 · 30m · NL100');
    expect(sessionTable([{ stake: 'NL2', hands: 1, session_start: at('2025-03-05T14:05:00'), session_end: at('2025-03-05T14:05:20') }])[1].label).toBe(
      '5 Mar · 14:05 · 1m · NL2',
    );
    expect(sessionTable([])).toEqual([]);
  });

  it.each([
    { name: 'zero', end: 0 },
    { name: 'before the start', end: -5 },
    { name: 'beyond any date', end: 1e300 },
    { name: 'just past the last date', end: 8.64e12 + 1 },
  ])('counts a session end $name as missing: the session ends at its start', ({ end }) => {
    const start = at('2025-03-05T14:05:00');
    const [, session] = sessionTable([row('NL50', 10, { session_start: start, session_end: end })]);
    expect(session.label).toBe('5 Mar · 14:05 · 1m · NL50');
    expect(session.chartRow?.timeRanges).toEqual([[start, start]]);
    expect(session.handsFilter.timeRanges).toEqual([[start, start]]);
  });

  it.each<[string, ResultRow[], number]>([
    ['no sessions', [], 0],
    ['sessions of one stake each', [row('NL50', 1, { session_start: 100 }), row('NL10', 1, { session_start: 200 })], 0],
    ['a session of two rows of one stake', [row('NL50', 1, { session_start: 100 }), row('NL50', 2, { session_start: 100, game: 'Ante' })], 0],
    ['a stake named by game_type alone', [row('NL50', 1, { session_start: 100 }), { game_type: 'Winamax NL50', hands: 1, session_start: 100 }], 0],
    ['a session of two stakes', [row('NL50', 1, { session_start: 100 }), row('NL10', 1, { session_start: 200 }), row('NL100', 1, { session_start: 200 })], 1],
    [
      'two stakes, the second on a later row',
      [row('NL50', 1, { session_start: 100 }), row('NL50', 1, { session_start: 100 }), row('NL2', 1, { session_start: 100 })],
      1,
    ],
  ])('knows how deep the table goes without making its stakes (%s)', (_, rows, levels) => {
    const shape = { getId: (n: ResultNode) => n.id, getChildren: (n: ResultNode) => n.children };
    expect(sessionLevels(rows)).toBe(levels);
    expect(deepestLevel(sessionTable(rows), shape)).toBe(levels);
  });
});

describe('formats', () => {
  it.each([
    [-3, '0'],
    [999, '999'],
    [1500, '1.5k'],
    [150000, '150k'],
    [2340000, '2.34M'],
    [12_300_000, '12.3M'],
    [123_000_000, '123M'],
  ])('hands %d read %s', (n, text) => {
    expect(handsText(n)).toBe(text);
  });

  it('writes money with its symbol or big blinds, and rates with their sign', () => {
    expect(wonText(12.5, 3, 'USD')).toBe('+$12.50');
    expect(wonText(-1234.5, 3, 'eur')).toBe('-€1,234.50');
    expect(wonText(1, 3, 'CHF')).toBe('+CHF\u00a01.00');
    expect(wonText(1, -12.4, null)).toBe('-12 bb');
    // Big blinds are grouped as the money beside them is.
    expect(wonText(2210, 17554, null)).toBe('+17,554 bb');
    expect(rateText(winRate({ hands: 200, won_bb: 9, vpip: 0, pfr: 0, won: 0, won_ev: 0, won_ev_bb: 0, currency: null }), 'bb/100')).toBe('+4.5 bb/100');
    expect(rateText(0, 'bb/100')).toBe('0.0 bb/100');
    expect(shortNumber(1234)).toBe('1.23k');
    expect(shortNumber(2_000_000)).toBe('2M');
    expect(yTick(-1200, '$', true)).toBe('-$1.2k');
    expect(yTick(40, 'bb', true)).toBe('40 bb');
    expect(yTick(-40, 'bb', false)).toBe('-40');
  });
});

describe('request addresses', () => {
  const scope: ScopeQuery = { variant: 'CASH_NLHE,CASH_PLO', tableSizes: '3MAX,6MAX', sites: 'Winamax,PokerStars', timeRange: '100-200' };

  it('builds the curve and results queries exactly', () => {
    expect(curvePath(scope, null)).toBe(
      '/api/hand-stats/chart?variant=CASH_NLHE,CASH_PLO&min_players=2&min_stack=0&site=Winamax%2CPokerStars&table_size=3MAX%2C6MAX&time_ranges=100-200',
    );
    expect(curvePath(scope, { id: 'x', label: 'NL50', bbLevels: [0.5], stackBuckets: [], gameTypes: [] })).toBe(
      '/api/hand-stats/chart?variant=CASH_NLHE,CASH_PLO&min_players=2&min_stack=0&site=Winamax%2CPokerStars&table_size=3MAX%2C6MAX&bb_levels=0.5&stack_buckets=&game_types=&time_ranges=100-200',
    );
    expect(curvePath(scope, { id: 's', label: 's', bbLevels: [], stackBuckets: ['80-120bb'], gameTypes: ['No Ante'], timeRanges: [[5, 9]] })).toBe(
      '/api/hand-stats/chart?variant=CASH_NLHE,CASH_PLO&min_players=2&min_stack=0&site=Winamax%2CPokerStars&table_size=3MAX%2C6MAX&bb_levels=&stack_buckets=80-120bb&game_types=No%20Ante&time_ranges=5-9',
    );
    expect(resultsPath({ ...scope, timeRange: '' }, 'session')).toBe(
      '/api/hand-stats/results?variant=CASH_NLHE,CASH_PLO&min_players=2&min_stack=0&site=Winamax%2CPokerStars&table_size=3MAX%2C6MAX&group_by=session',
    );
    expect(groupingsOf('MTT_NLHE')).toEqual(['stake', 'stack']);
    expect(groupingsOf('CASH_NLHE')).toEqual(['stake', 'stack', 'session']);
  });

  it.each([
    ['names no opponent', null, ''],
    [
      'names the opponent and their site, encoded',
      { name: 'Fish & Chips', site: 'Winamax', label: 'fc' },
      '&opponent=Fish%20%26%20Chips&opponent_site=Winamax',
    ],
    ['sends an empty name as it is', { name: '', site: '' }, '&opponent=&opponent_site='],
  ])('limits the curve and the results to an opponent: %s', (_, opponent, keys) => {
    const s = { ...scope, opponent };
    const base = `?variant=CASH_NLHE,CASH_PLO&min_players=2&min_stack=0&site=Winamax%2CPokerStars&table_size=3MAX%2C6MAX${keys}`;
    expect(curvePath(s, null)).toBe(`/api/hand-stats/chart${base}&time_ranges=100-200`);
    expect(curvePath(s, { id: 'x', label: 'NL50', bbLevels: [0.5], stackBuckets: [], gameTypes: [] })).toBe(
      `/api/hand-stats/chart${base}&bb_levels=0.5&stack_buckets=&game_types=&time_ranges=100-200`,
    );
    expect(resultsPath(s, 'stake')).toBe(`/api/hand-stats/results${base}&time_ranges=100-200&group_by=stake`);
    // A row's hands are the row's, as on the Database page.
    expect(handsPath(s, { id: 'a', label: 'a', hands: 1, bbLevels: [], stackBuckets: [], gameTypes: [] }, 'recent', 0)).toBe(
      '/api/hand-stats/hands?variant=CASH_NLHE%2CCASH_PLO&site=Winamax%2CPokerStars&table_size=3MAX%2C6MAX&sort=recent&offset=0&time_ranges=100-200',
    );
  });

  it('asks for a row’s hands with its limits, its own time ranges first', () => {
    expect(handsPath(scope, { id: 'a', label: 'a', hands: 1, bbLevels: [], stackBuckets: [], gameTypes: [], stakeBuckets: ['$10-25'] }, 'recent', 0)).toBe(
      '/api/hand-stats/hands?variant=CASH_NLHE%2CCASH_PLO&site=Winamax%2CPokerStars&table_size=3MAX%2C6MAX&sort=recent&offset=0&stake_buckets=%2410-25&time_ranges=100-200',
    );
    expect(
      handsPath(
        { ...scope, timeRange: '' },
        {
          id: 'a',
          label: 'a',
          hands: 1,
          bbLevels: [0.5, 1],
          stackBuckets: [],
          gameTypes: ['No Ante'],
          timeRanges: [
            [1, 2],
            [3, 4],
          ],
        },
        'win',
        50,
      ),
    ).toBe(
      '/api/hand-stats/hands?variant=CASH_NLHE%2CCASH_PLO&site=Winamax%2CPokerStars&table_size=3MAX%2C6MAX&sort=win&offset=50&bb_levels=0.5%2C1&game_types=No%20Ante&time_ranges=1-2%2C3-4',
    );
  });
});

describe('tree layout', () => {
  const shape = { getId: (n: ResultNode) => n.id, getChildren: (n: ResultNode) => n.children };

  it('gives the first column what the rounded shares leave', () => {
    expect(columnWidths(1000, [0.24, 0.09, 0.08, 0.08, 0.13, 0.13, 0.125, 0.125])).toEqual([240, 90, 80, 80, 130, 130, 125, 125]);
    expect(columnWidths(600, [0.24, 0.09, 0.08, 0.08, 0.13, 0.13, 0.125, 0.125]).reduce((a, b) => a + b)).toBe(900);
    // A table with a floor of its own (the postflop view's) fills its card below 900 px.
    expect(columnWidths(868, [161 / 868, 235 / 868, 235 / 868, 235 / 868], 618)).toEqual([163, 235, 235, 235]);
  });

  it('opens one level more each time, to the deepest level', () => {
    const table = stakeTable([row('NL50', 1, { game: 'A' }), row('NL50', 1, { game: 'B' }), row('NL2', 1)], 'abstract');
    expect(deepestLevel(table, shape)).toBe(2);
    expect(openDownTo(table, shape, 1)).toEqual({ 'tier::stake:micro': true, 'tier::stake:small': true });
    expect(openDownTo(table, shape, 2)).toEqual({ 'tier::stake:micro': true, 'tier::stake:small': true, 'stake::NL50': true });
  });

  it('sorts ascending, then descending, then not at all', () => {
    expect(nextSort(null, 'won')).toEqual({ id: 'won', desc: false });
    expect(nextSort({ id: 'won', desc: false }, 'won')).toEqual({ id: 'won', desc: true });
    expect(nextSort({ id: 'won', desc: true }, 'won')).toBeNull();
    expect(nextSort({ id: 'won', desc: true }, 'hands')).toEqual({ id: 'hands', desc: false });
  });
});
