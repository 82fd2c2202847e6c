import { describe, expect, it } from 'vitest';
import type { HudDefinition } from '../../lib/hud/model';
import {
  add_cell,
  add_text,
  apply_template,
  change_conditions,
  edit_list,
  remove_cell,
  remove_own,
  resolve_scope,
  rows_after_drop,
  rows_with_draft,
  save_template,
  scope_name,
  type Scope,
} from './editorModel';
import { action_word, frontier_of, hu_actor, line_steps, valid_line } from './lineBuilder';

const def = (id: string, extra: Partial<HudDefinition> = {}): HudDefinition => ({
  id,
  name: id,
  format: '',
  card_game: '',
  table_size: '',
  rows: [['vpip', 'pfr', 'hands']],
  stats: [],
  ...extra,
});
const scope = (table_size = '', format = 'Cash', card_game = 'NLHE'): Scope => ({ format, card_game, table_size });

describe('which definition serves a scope', () => {
  it.each<[string, HudDefinition[], Scope, string | null, string | null]>([
    ['the default alone', [def('default')], scope(), null, 'default'],
    ['a definition missing one of the sizes', [def('default'), def('six', { table_size: '6MAX' })], scope('6MAX, HU'), null, 'default'],
    ['the one of the same scope', [def('default'), def('own', { format: 'cash', card_game: 'NLHE', table_size: 'HU,6MAX' })], scope('6MAX, HU'), 'own', 'own'],
    ['the most specific cover', [def('default'), def('a', { format: 'Cash' }), def('b', { format: 'Cash,MTT', card_game: 'NLHE' })], scope('HU'), null, 'b'],
    ['the earlier of two equal covers', [def('default'), def('a', { format: 'Cash' }), def('b', { card_game: 'NLHE' })], scope('HU'), null, 'a'],
    ['a cover needs the scope’s values', [def('a', { format: 'Cash' })], scope('', ''), null, null],
  ])('%s', (_, list, s, own, shown) => {
    const resolved = resolve_scope(list, s);
    expect(resolved.own?.id ?? null).toBe(own);
    expect(resolved.shown?.id ?? null).toBe(shown);
  });

  it('stores the first edit as a new definition named after its scope, leaving the default as it was', () => {
    const list = [def('default')];
    const edited = edit_list(list, scope(), add_cell(list[0], list, 'af', 0), () => 'uuid-1')!;
    expect(scope_name(scope())).toBe('Cash · NLHE · All');
    expect(edited).toEqual([
      def('default'),
      { ...def('uuid-1'), name: 'Cash · NLHE · All', format: 'Cash', card_game: 'NLHE', table_size: '', rows: [['vpip', 'pfr', 'hands', 'af']] },
    ]);
    expect(remove_own(edited, scope())).toEqual([def('default')]);
    expect(remove_own(list, scope())).toBeNull();
    expect(edit_list([], scope(), {}, () => 'x')).toBeNull();
  });
});

describe('editing the rows', () => {
  it('adds a cell once, selecting it, and a line statistic with its label', () => {
    const shown = def('d');
    expect(add_cell(shown, [shown], 'vpip', 0).rows).toEqual([['vpip', 'pfr', 'hands']]);
    expect(add_cell(shown, [shown], 'af', 1).rows).toEqual([['vpip', 'pfr', 'hands'], ['af']]);
    const other = def('o', { stats: [{ seq: 'RC-B', label: 'My cbet' }] });
    expect(add_cell(shown, [shown, other], 'RC-B', 0).stats).toEqual([{ seq: 'RC-B', label: 'My cbet' }]);
    expect(add_cell(shown, [shown], 'RR', 0).stats).toEqual([{ seq: 'RR', label: '3-Bet' }]);
  });

  it('removes a cell with every empty row and its entries', () => {
    const shown = def('d', {
      rows: [['af'], [], ['vpip', 'RR']],
      stats: [{ seq: 'RR', label: 'x' }],
      popups: { RR: 'none', vpip: 'postflop' },
      looks: { RR: { color: 'red' } },
    });
    expect(remove_cell(shown, 'RR')).toEqual({ rows: [['af'], ['vpip']], stats: [], popups: { vpip: 'postflop' }, looks: {}, texts: undefined });
    expect(remove_cell(shown, 'af').rows).toEqual([['vpip', 'RR']]);
  });

  it.each<[string, string, string, string]>([
    ['a generated label follows the conditions', 'Open raise', 'R@pos:BTN', 'Open raise · BTN'],
    ['a typed label stays', 'Steal', 'R@pos:BTN', 'Steal'],
  ])('%s', (_, label, next, expected) => {
    const shown = def('d', { rows: [['R', 'vpip']], stats: [{ seq: 'R', label }], popups: { R: 'postflop' }, looks: { R: { color: 'pink' } } });
    expect(change_conditions(shown, 'R', next)).toEqual({
      rows: [[next, 'vpip']],
      stats: [{ seq: next, label: expected }],
      popups: { [next]: 'postflop' },
      looks: { [next]: { color: 'pink' } },
    });
  });

  it('drops the old cell when the new one already stands in the rows', () => {
    const shown = def('d', {
      rows: [['R'], ['R@pos:BTN', 'vpip']],
      stats: [
        { seq: 'R', label: 'Open raise' },
        { seq: 'R@pos:BTN', label: 'Steal' },
      ],
    });
    expect(change_conditions(shown, 'R', 'R@pos:BTN')).toMatchObject({ rows: [['R@pos:BTN', 'vpip']], stats: [{ seq: 'R@pos:BTN', label: 'Steal' }] });
    expect(change_conditions(shown, 'R', 'R')).toBeNull();
  });

  it('keeps an empty row the definition had, and drops one a drag emptied', () => {
    const shown = def('d', { rows: [['a'], [], ['b']] });
    expect(rows_after_drop(shown, [[], [], ['b', 'a']])).toEqual([[], ['b', 'a']]);
    expect(rows_after_drop(shown, [['a'], [], [], ['b']])).toEqual([['a'], [], ['b']]);
  });
});

describe('a text cell being begun', () => {
  const rows = [['vpip'], ['hands']];
  it.each([
    ['at the end of its row', 0, [['vpip', 'txt1'], ['hands']]],
    ['in a new last row past the end', 2, [['vpip'], ['hands'], ['txt1']]],
    ['in a new last row when the rows shrank under it', 7, [['vpip'], ['hands'], ['txt1']]],
    ['in the first row for an odd index', -3, [['vpip', 'txt1'], ['hands']]],
  ])('is shown %s', (_, row, shown) => {
    expect(rows_with_draft(rows, { row, id: 'txt1', text: '' })).toEqual(shown);
    expect(rows).toEqual([['vpip'], ['hands']]);
  });

  it('is shown nowhere without a draft, and stored where it was shown with its text', () => {
    expect(rows_with_draft(rows, null)).toBe(rows);
    const shown = def('d', { rows, texts: { txt0: 'Reg' } });
    expect(add_text(shown, { row: 1, id: 'txt1', text: 'F' })).toEqual({ rows: [['vpip'], ['hands', 'txt1']], texts: { txt0: 'Reg', txt1: 'F' } });
  });
});

describe('templates', () => {
  it('applies a template’s rows without alias cells, keeping popups it does not have', () => {
    const shown = def('d', { popups: { vpip: 'none' }, stats: [{ seq: 'R', label: 'r' }] });
    expect(apply_template(shown, { label: 'Basic', rows: [['vpip', 'pfr', 'hands']] })).toEqual({
      rows: [['vpip', 'pfr', 'hands']],
      stats: [{ seq: 'R', label: 'r' }],
    });
    expect(
      apply_template(shown, {
        label: 'T',
        rows: [['alias'], ['R', 'RR']],
        stats: [
          { seq: 'R', label: 'x' },
          { seq: 'RR', label: 'y' },
        ],
        popups: {},
      }),
    ).toEqual({
      rows: [['R', 'RR']],
      stats: [
        { seq: 'R', label: 'r' },
        { seq: 'RR', label: 'y' },
      ],
      popups: {},
    });
  });

  it('saves under a stored label by replacing it, last, with the entries of cells in the rows', () => {
    const shown = def('d', {
      rows: [['vpip', 'RR']],
      stats: [
        { seq: 'RR', label: 'y' },
        { seq: 'R', label: 'gone' },
      ],
      looks: { vpip: { label: true }, af: { color: 'red' } },
    });
    const saved = save_template(
      [
        { label: 'Mine', rows: [] },
        { label: 'Other', rows: [] },
      ],
      '  Mine ',
      shown,
    );
    expect(saved.map((t) => t.label)).toEqual(['Other', 'Mine']);
    expect(saved[1]).toEqual({
      label: 'Mine',
      rows: [['vpip', 'RR']],
      stats: [{ seq: 'RR', label: 'y' }],
      popups: {},
      looks: { vpip: { label: true } },
      texts: {},
    });
  });
});

describe('the line builder', () => {
  it.each<[string, string, string | null]>([
    ['', 'R', 'Open'],
    ['', 'C', 'Limp'],
    ['', 'F', 'Fold'],
    ['', 'B', null],
    ['', 'X', null],
    ['C', 'X', 'Check'],
    ['C', 'R', 'Iso'],
    ['R', 'R', '3-Bet'],
    ['RR', 'R', '4-Bet'],
    ['R', 'C', 'Call'],
    ['R', 'X', null],
    ['RC-', 'B', 'Bet'],
    ['RC-', 'F', null],
    ['RC-B', 'R', 'Raise'],
    ['RC-B', 'X', null],
  ])('%j then %s → %s', (prefix, letter, word) => expect(action_word(prefix, letter)).toBe(word));

  it('walks a line step by step', () => {
    expect(line_steps('RC-XB')).toEqual([
      { letter: 'R', street: 0, number: 0, before: '' },
      { letter: 'C', street: 0, number: 1, before: 'R' },
      { letter: '-', street: 1, number: 1, before: 'RC' },
      { letter: 'X', street: 1, number: 0, before: 'RC-' },
      { letter: 'B', street: 1, number: 1, before: 'RC-X' },
    ]);
    expect([hu_actor(0, 0), hu_actor(0, 1), hu_actor(1, 0), hu_actor(1, 1)]).toEqual(['BTN', 'BB', 'BB', 'BTN']);
  });

  it('offers the node’s letters that have a word, and the next street', () => {
    const nodes = { '': { R: 1, B: 1, X: 1, C: 1, F: 1 }, RC: { X: 1, C: 1, R: 1 }, 'RC-': { B: 1, X: 1, F: 1 } };
    expect(frontier_of(nodes, '')?.entries.map((e) => e.word)).toEqual(['Open', 'Limp', 'Fold']);
    expect(frontier_of(nodes, 'RC')).toMatchObject({
      key: 'RC',
      entries: [
        { letter: 'R', word: '3-Bet' },
        { letter: 'C', word: 'Call' },
      ],
      nextStreet: 1,
    });
    expect(frontier_of({ 'RC-': { B: 1 } }, 'RC')).toMatchObject({ key: 'RC-', street: 1, taken: 0, nextStreet: null });
    expect(frontier_of({}, 'R')).toBeNull();
    expect([valid_line(''), valid_line('RC-'), valid_line('RC-B')]).toEqual([false, false, true]);
  });
});
