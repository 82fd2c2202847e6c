import { describe, expect, it } from 'vitest';
import { postflop_layout, shown_rows } from './postflop';
import {
  cell_numbers,
  grid_positions,
  grid_size,
  matrix_path,
  matrix_start,
  region_data,
  region_of,
  read_families,
  failure_text,
  read_matrix_reply,
} from './preflopMatrix';
import { read_bounds, read_scale, scale_geometry, scale_path, written_share } from './statScale';

describe('the statistic scale', () => {
  it('places the values of the worked case', () => {
    const g = scale_geometry({ k: 10, n: 100, ref: 0.3 }, { blue: 0.2, red: 0.4 });
    expect(g.lo).toBeCloseTo(0, 12);
    expect(g.hi).toBeCloseTo(0.6, 12);
    expect(g.place(g.c)).toBeCloseTo(16.67, 2);
    expect(g.place(0.3)).toBeCloseTo(50, 10);
    expect(g.zone).toBe('lo');
    expect([0.2, 0.4, 0.3].map(written_share)).toEqual(['20', '40', '30']);
  });

  it.each<[number, number | null, number | null, string]>([
    [50, null, null, 'mid'],
    [40, 0.2, 0.4, 'hi'],
    [30, 0.2, 0.4, 'mid'],
    [10, null, 0.4, 'mid'],
  ])('k %i of 100 with blue %s, red %s → zone %s', (k, blue, red, zone) => expect(scale_geometry({ k, n: 100, ref: 0.3 }, { blue, red }).zone).toBe(zone));

  it('asks with the shortest numbers and reads bounds outside 0..1 as absent', () => {
    expect(scale_path({ n: 200, ref: 0.1 + 0.2 })).toBe('/api/stats/hud/scale?ref=0.30000000000000004&n=200');
    expect(read_bounds({ blue: 1.2, red: '0.4' })).toEqual({ blue: null, red: null });
    expect(read_bounds({ blue: 0, red: 1 })).toEqual({ blue: 0, red: 1 });
    expect(read_bounds([0.1])).toBeNull();
    expect(read_scale({ k: 1, n: 0, ref: 0.2 })).toBeNull();
    expect(read_scale({ k: 1, n: 'x', ref: 0.2 })).toBeNull();
  });
});

describe('the postflop table', () => {
  it.each<[number, number, number, number, number]>([
    [868, 147, 161, 235, 868],
    [600, 64, 160, 152, 618],
  ])('postflop_layout(%i)', (width, track, label, street, table) => expect(postflop_layout(width)).toEqual({ track, label, street, table }));

  it('shows only the rows with data, a null value included', () => {
    expect(shown_rows({ river_bet_ip_pct: null, donk_river_pct: 12 }, true).map((r) => r.id)).toEqual(['Bet', 'Donk Bet']);
    expect(shown_rows({}, false)).toHaveLength(6);
  });

  it('marks the heads-up-only rows and labels children by their parent', () => {
    const rows = shown_rows({}, false);
    expect(rows.filter((r) => r.headsUpOnly).map((r) => r.id)).toEqual(['Bet vs Missed C-Bet', 'Donk Bet']);
    expect(rows[0].children.map((c) => c.statLabel)).toEqual(['Bet IP', 'Bet OOP']);
    expect(rows[4].children[1].keys[0]).toBeNull();
  });
});

describe('the preflop matrix', () => {
  it('asks with the query items in their order', () => {
    expect(matrix_path({ name: 'a b&c', site: 'ps' }, 'CASH_NLHE', '6MAX')).toBe(
      '/api/stats/user-hands/opponents/preflop-matrix?opponent=a+b%26c&opponent_site=ps&variant=CASH_NLHE&table_size=6MAX&pool=0',
    );
  });

  it.each<[string, unknown, string]>([
    ['9MAX', { VS_OPEN: [{ matchup: 'BTN_vs_CO' }] }, '6MAX'],
    ['9MAX', { VS_OPEN: [{ matchup: 'BTN_vs_UTG2' }] }, '9MAX'],
    ['8max', { UNOPENED: [{ matchup: 'MP1' }] }, '8MAX'],
    ['HU, 3MAX', {}, '3MAX'],
    ['odd', {}, '6MAX'],
    ['', {}, '6MAX'],
  ])('grid of %s', (size, families, grid) => expect(grid_size(size, families as never)).toBe(grid));

  it('adds UTG1 to UTG3 into UTG on a 9-max grid', () => {
    const rows = [
      { matchup: 'UTG1', fold_cnt: 1, call_cnt: 0, raise_cnt: 1, total_cnt: 2 },
      { matchup: 'UTG', fold_cnt: 2, call_cnt: 0, raise_cnt: 0, total_cnt: 2 },
      { matchup: 'BTN_vs_UTG3', fold_cnt: 1, call_cnt: 1, raise_cnt: 0, total_cnt: 2 },
    ];
    expect(region_data(rows, '9MAX')).toEqual({
      UTG: { fold_cnt: 3, call_cnt: 0, raise_cnt: 1, total_cnt: 4 },
      BTN_vs_UTG: { fold_cnt: 1, call_cnt: 1, raise_cnt: 0, total_cnt: 2 },
    });
    expect(Object.keys(region_data(rows, '6MAX'))).toEqual(['UTG1', 'UTG', 'BTN_vs_UTG3']);
    expect(grid_positions('9MAX')).toEqual(['UTG', 'LJ', 'HJ', 'CO', 'BTN', 'SB', 'BB']);
  });

  it('keeps a matchup named as a built-in member as a cell of its own', () => {
    const rows = ['__proto__', 'constructor', 'toString'].map((matchup) => ({ matchup, fold_cnt: 1, call_cnt: 0, raise_cnt: 0, total_cnt: 1 }));
    const data = region_data(rows, '6MAX');
    expect(Object.keys(data)).toEqual(['__proto__', 'constructor', 'toString']);
    expect(data.constructor).toEqual({ fold_cnt: 1, call_cnt: 0, raise_cnt: 0, total_cnt: 1 });
    expect(({} as Record<string, unknown>).fold_cnt).toBeUndefined();
  });

  it('gives a cell its rounded shares, none without decisions', () => {
    expect(cell_numbers({ fold_cnt: 1, call_cnt: 1, raise_cnt: 1, total_cnt: 3 })).toEqual({ fold: 33, call: 33, raise: 33 });
    expect(cell_numbers({ fold_cnt: 0, call_cnt: 0, raise_cnt: 0, total_cnt: 0 })).toBeNull();
    expect(cell_numbers(undefined)).toBeNull();
    expect(region_of('BTN', 'CO', grid_positions('6MAX'))).toBe('lower');
    expect(region_of('CO', 'BTN', grid_positions('6MAX'))).toBe('upper');
  });

  it.each<[unknown, unknown]>([
    [null, { left: 'VS_OPEN', right: 'VS_3BET', focus: null }],
    [
      { scenario: 'VS_ISO', action: 'raise' },
      { left: 'VS_OPEN', right: 'VS_ISO', focus: { region: 'upper', action: 'raise' } },
    ],
    [
      { scenario: 'VS_4BET', action: 'fold' },
      { left: 'VS_4BET', right: 'VS_3BET', focus: { region: 'lower', action: 'fold' } },
    ],
    [{ scenario: 'UNOPENED' }, { left: 'VS_OPEN', right: 'VS_3BET', focus: { region: 'diagonal' } }],
  ])('starts for the spot %j', (spot, start) => expect(matrix_start(spot as never)).toEqual(start));

  it('reads a failed reply’s text and a reply of the wrong shape', () => {
    expect(failure_text(400, { error: 'bad variant' })).toBe('bad variant');
    expect(failure_text(404, { detail: 'no such player' })).toBe('no such player');
    expect(failure_text(502, 'x')).toBe('HTTP 502');
    expect(read_families({ families: { VS_OPEN: 'x', UNOPENED: [{ matchup: 'CO' }, 3] } })).toEqual({ UNOPENED: [{ matchup: 'CO' }] });
    expect(read_families([])).toBeNull();
  });

  const UNAVAILABLE = 'Data temporarily unavailable — try again in a minute.';
  it.each([
    ['a server failure with its own detail', 503, { detail: 'Unknown opponent' }, 'Unknown opponent', UNAVAILABLE],
    ['a server failure with an error text', 500, { error: 'opponent not found' }, 'opponent not found', UNAVAILABLE],
    ['a server failure with an unreadable body', 502, undefined, 'HTTP 502', UNAVAILABLE],
    ['a success without families', 200, { rows: [] }, 'the matrix reply has no families', UNAVAILABLE],
    ['a success whose families are no object', 200, { families: [] }, 'the matrix reply has no families', UNAVAILABLE],
    ['a success with an unreadable body', 200, undefined, 'the matrix reply is not JSON', UNAVAILABLE],
    ['a refusal with the service’s text', 404, { detail: 'Unknown opponent' }, 'Unknown opponent', 'Unknown opponent'],
    ['a refusal without a text', 404, {}, 'HTTP 404', 'HTTP 404'],
    [
      'a refusal whose text is the inside of a server',
      400,
      { detail: 'Connection refused to 127.0.0.1:8123' },
      'Connection refused to 127.0.0.1:8123',
      UNAVAILABLE,
    ],
  ])('reads %s', (_, status, body, detail, shown) => expect(read_matrix_reply(status, body)).toEqual({ detail, shown }));

  it('reads a success’s families', () => {
    expect(read_matrix_reply(200, { families: { UNOPENED: [{ matchup: 'CO' }] } })).toEqual({ families: { UNOPENED: [{ matchup: 'CO' }] } });
    expect(read_matrix_reply(200, { families: {} })).toEqual({ families: {} });
  });
});
