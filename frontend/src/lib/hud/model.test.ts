import { describe, expect, it } from 'vitest';
import {
  definitions_from,
  format_bb,
  format_value,
  new_cell_id,
  panel_items,
  picker_columns,
  popup_kind,
  popup_target,
  read_definition,
  read_seat,
  short_label,
  stat_catalogue,
  stat_label,
  stat_title,
  type HudDefinition,
  type Seat,
  type StatTriple,
} from './model';

const definition = (extra: Partial<HudDefinition> = {}): HudDefinition => ({
  id: 'd',
  name: 'D',
  format: '',
  card_game: '',
  table_size: '',
  rows: [],
  stats: [],
  ...extra,
});

const seat = (extra: Record<string, unknown> = {}): Seat =>
  read_seat({ seat: 's1', place: 1, name: 'Villain', opp: 'Villain', hands: 200, stats: {}, sides: {}, ...extra })!;

describe('the catalogue', () => {
  it('holds 27 statistics with the gap label’s minus sign', () => {
    expect(stat_catalogue).toHaveLength(27);
    expect(stat_label('adj_gap')).toBe('VPIP\u2212PFR gap (adj.)');
  });
});

describe('loading definitions', () => {
  it.each<[string, unknown, unknown, unknown]>([
    ['nothing stored', null, null, [{ id: 'default', rows: [['vpip', 'pfr', 'hands']], stats: [] }]],
    ['the layout’s stats rows', null, { stats: [['af', 'wtsd']] }, [{ id: 'default', rows: [['af', 'wtsd']] }]],
    ['a stored default', [{ id: 'default', rows: [['pfr']] }], { stats: [['af']] }, [{ id: 'default', rows: [['pfr']] }]],
    ['alias cells and the icon', [{ id: 'x', icon: 'i', rows: [['alias'], ['vpip', 'alias']] }], null, [{ id: 'default' }, { id: 'x', rows: [['vpip']] }]],
    ['rows of the wrong shape', [{ id: 'x', rows: 'vpip' }], null, [{ id: 'default' }, { id: 'x', rows: [] }]],
  ])('%s', (_, stored, layout, expected) => {
    const loaded = definitions_from(stored, layout);
    expect(loaded).toMatchObject(expected as object[]);
    expect(loaded.some((d) => 'icon' in d)).toBe(false);
  });

  it('reads members of the wrong shape as absent', () => {
    const read = read_definition({ id: 3, rows: [['vpip', 4]], stats: [{ seq: 'R' }, 'x'], looks: { vpip: { color: 'teal', label: true } }, popups: 'x' });
    expect(read).toMatchObject({ id: '', rows: [['vpip']], stats: [{ seq: 'R', label: 'R' }], looks: { vpip: { label: true } }, popups: {} });
  });
});

describe('formatting', () => {
  it.each<[string, StatTriple | null, string]>([
    ['af', [2, 4, 2], '2.0'],
    ['vpip', [23.5, 47, 200], '24'],
    ['vpip', [2.5, 1, 2], '3'],
    ['vpip', [-2.5, 1, 2], '-2'],
    ['vpip', [-0.4, 1, 2], '0'],
    ['wr_bb100', [0.3, 0, 10], '+0'],
    ['wr_bb100', [-4.6, 0, 10], '-5'],
    ['wr_bb100', [-0.3, 0, 10], '0'],
    ['RC-B', [33.3, 1, 3], '33'],
    ['made_up', [7.6, 1, 3], '8'],
    ['vpip', [null, 0, 0], '–'],
    ['vpip', null, '–'],
  ])('format_value %s %j → %s', (cell, triple, text) => expect(format_value(cell, triple)).toBe(text));

  it.each<[number, string]>([
    [12.04, '12'],
    [12.36, '12.4'],
    [-0.01, '0'],
    [100, '100'],
  ])('format_bb %s → %s', (value, text) => expect(format_bb(value)).toBe(text));

  it.each<[string, StatTriple | null, string]>([
    ['vpip', [23.5, 47, 200], 'VPIP · 47/200'],
    ['wr_bb100', [-4.2, 0, 350], 'Winrate · 350 hands'],
    ['vpip', [null, 0, 3], 'VPIP'],
  ])('stat_title %s', (cell, triple, title) => expect(stat_title(cell, triple)).toBe(title));

  it.each<[string, string, string]>([
    ['RC-XB', 'Flop bet vs check', 'Flop be…'],
    ['RC-XB', 'Short', 'Short'],
    ['flop_bet_pct', 'Flop bet', 'FB'],
    ['wr_bb100', 'Winrate', 'W'],
    ['vpip', 'VPIP', 'VP'],
    ['x', 'Fold to 3-bet vs steal', 'FT3BV'],
    ['x', 'Cbet/IP-turn', 'CIT'],
    ['x', 'ABC', 'ABC'],
  ])('short_label %s %s → %s', (cell, label, short) => expect(short_label(cell, label)).toBe(short));

  it('labels a line statistic by its custom label', () => {
    expect(stat_label('RC-B', definition({ stats: [{ seq: 'RC-B', label: 'My bet' }] }))).toBe('My bet');
    expect(stat_label('unknown')).toBe('unknown');
  });

  it('makes separator and text ids', () => {
    expect(new_cell_id('sep')).toMatch(/^sep:[0-9a-z]+$/);
    expect(new_cell_id('txt')).not.toBe(new_cell_id('txt'));
  });
});

describe('popups', () => {
  it.each<[string, Record<string, string> | undefined, string | null]>([
    ['hands', { hands: 'none' }, null],
    ['hands', undefined, 'results'],
    ['stack', { stack: 'preflop' }, null],
    ['name', undefined, null],
    ['wr_bb100', undefined, null],
    ['wr_bb100', { wr_bb100: 'results' }, 'results'],
    ['vpip', undefined, 'preflop'],
    ['af', undefined, 'postflop'],
    ['river_fold_pct', undefined, 'postflop'],
    ['RC-B@pos:BTN', undefined, 'postflop'],
    ['RR', undefined, 'preflop'],
    ['vpip', { vpip: 'postflop' }, 'postflop'],
    ['vpip', { vpip: 'bogus' }, 'preflop'],
    ['sep:1', undefined, null],
  ])('%s under %j → %s', (cell, popups, kind) => expect(popup_kind(cell, definition(popups ? { popups } : {}))).toBe(kind));

  it('builds the target with its keys in their order', () => {
    const s = seat({ opp: 'p-123', name: 'Villain', stats: { threeb_pct: [8.04, 4, 50] }, hands: 120 });
    const target = popup_target('preflop', s, 'threeb_pct', null, { site: 'winamax', size: '6MAX', variant: 'CASH_NLHE' }, { threeb_pct: 0.07 });
    expect(Object.keys(target)).toEqual(['name', 'label', 'site', 'size', 'stat', 'spot', 'scale']);
    expect(target).toEqual({
      name: 'p-123',
      label: 'Anonymous',
      site: 'winamax',
      size: '6MAX',
      stat: '3-bet 8 · 4/50',
      spot: { scenario: 'VS_OPEN', action: 'raise' },
      scale: { k: 4, n: 50, ref: 0.07 },
    });
  });

  it('builds results and postflop targets', () => {
    const s = seat({ stats: { cbet_pct: [null, 0, 0], af: [2, 10, 5] }, hands: 77 });
    const results = popup_target('results', s, 'hands', null, { site: 'w', size: 'HU', variant: 'CASH_NLHE' }, null);
    expect(Object.keys(results)).toEqual(['name', 'label', 'site', 'size', 'stat', 'spot', 'scale', 'results', 'variant']);
    expect(results).toMatchObject({ label: 'Villain', stat: '77 hands', spot: null, scale: null, results: true, variant: 'CASH_NLHE' });
    const postflop = popup_target('postflop', s, 'cbet_pct', null, { site: 'w', size: 'HU' }, { cbet_pct: 0.5 });
    expect(Object.keys(postflop)).toEqual(['name', 'label', 'site', 'size', 'stat', 'spot', 'scale', 'postflop']);
    expect(postflop).toMatchObject({ stat: 'C-bet –', scale: null, postflop: { cbet_pct: [null, 0, 0], af: [2, 10, 5] } });
  });

  it('leaves out a scale with no opportunities or no reference', () => {
    const s = seat({ stats: { vpip: [0, 0, 0], pfr: [10, 1, 10] } });
    expect(popup_target('preflop', s, 'vpip', null, {}, { vpip: 0.2 }).scale).toBeNull();
    expect(popup_target('preflop', s, 'pfr', null, {}, { vpip: 0.2 }).scale).toBeNull();
    expect(popup_target('preflop', s, 'pfr', null, {}, { pfr: 'x' }).scale).toBeNull();
  });
});

describe('picker columns', () => {
  it('offers what the server lists, in its order, by group columns', () => {
    const columns = picker_columns(
      ['pfr', 'hands', 'vpip', 'af', 'wr_bb100', 'unknown'],
      [
        { seq: 'RC-B', label: 'Flop bet' },
        { seq: 'RR', label: 'RR' },
      ],
    );
    expect(columns).toEqual([
      [
        {
          title: 'Player',
          options: [
            { value: 'name', text: 'Name' },
            { value: 'hands', text: 'Hands' },
            { value: 'stack', text: 'Stack (bb)' },
          ],
        },
        {
          title: 'Custom stats',
          options: [
            { value: 'RC-B', text: 'Flop bet', hint: 'RC-B' },
            { value: 'RR', text: 'RR' },
          ],
        },
      ],
      [
        {
          title: 'Preflop',
          options: [
            { value: 'pfr', text: 'PFR' },
            { value: 'vpip', text: 'VPIP' },
          ],
        },
      ],
      [
        { title: 'Postflop', options: [{ value: 'af', text: 'Aggression factor' }] },
        { title: 'Results', options: [{ value: 'wr_bb100', text: 'Winrate' }] },
      ],
    ]);
  });

  it('offers only the player column without server statistics', () => {
    expect(picker_columns([], [])).toHaveLength(1);
  });
});

describe('panel items', () => {
  const kinds = (items: ReturnType<typeof panel_items>) => items.map((i) => ('value' in i ? i.value : 'text' in i ? i.text : i.kind));

  it('draws one dash for a run of statistics of a seat without hands', () => {
    const items = panel_items(['vpip', 'pfr', 'hands'], seat({ hands: 0 }), null, () => true);
    expect(kinds(items)).toEqual(['dash', '–']);
  });

  it('separates statistics by slashes and closes the run at a player cell', () => {
    const s = seat({ stats: { vpip: [23.5, 47, 200], pfr: [18, 36, 200] }, stack_bb: 101.26, sides: { vpip: 1, pfr: -2 } });
    const items = panel_items(['name', 'vpip', 'pfr', 'sep:a', 'stack', 'txt:a', 'txt:b'], s, definition({ texts: { 'txt:a': 'fish' } }), (c) => c === 'vpip');
    expect(kinds(items)).toEqual(['Villain', '24', 'slash', '18', 'sep', '101.3 bb', 'fish']);
    expect(items[1]).toMatchObject({ kind: 'stat', cell: 'vpip', open: true, colour: 'hud-auto-hi', title: 'VPIP · 47/200' });
    expect(items[3]).toMatchObject({ open: false, colour: 'hud-auto-lo' });
  });

  it('takes the look’s colour and short label over the automatic colour', () => {
    const def = definition({ looks: { vpip: { color: 'green', label: true }, pfr: { color: 'plain' } } });
    const s = seat({ stats: { vpip: [20, 1, 5], pfr: [10, 1, 10] }, sides: { vpip: -1, pfr: 1 } });
    const [vpip, , pfr] = panel_items(['vpip', 'pfr'], s, def, () => false);
    expect(vpip).toMatchObject({ colour: 'hud-c-green', label: 'VP' });
    expect(pfr).toMatchObject({ colour: '', label: null });
  });

  it('shows a dash for a missing stack, a missing triple and a mistyped one', () => {
    const s = seat({ stack_bb: null, stats: { vpip: 'x', pfr: [1, 'a', 2] } });
    expect(kinds(panel_items(['stack', 'vpip', 'pfr'], s, null, () => false))).toEqual(['– bb', '–', 'slash', '–']);
  });
});

describe('reading seats', () => {
  it.each<[unknown]>([[{ place: -1 }], [{ place: 1.5 }], [{ place: '2' }], [{}], [null], ['seat']])('%j has no panel', (raw) =>
    expect(read_seat(raw)).toBeNull(),
  );

  it('takes mistyped members as absent', () => {
    expect(read_seat({ place: 2, name: 5, hands: 'many', stack_bb: NaN, stats: [], hero: 'yes' })).toMatchObject({
      seat: '2',
      name: '',
      hands: 0,
      stack_bb: null,
      stats: {},
      hero: false,
    });
  });
});
