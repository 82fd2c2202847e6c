import { describe, expect, it } from 'vitest';
import { read_seat } from '../../lib/hud/model';
import { hold, keep_equal, layout_key, opponent_target, read_payload, rows_for, seat_point, table_size_name } from './overlayModel';

const round4 = ([x, y]: [number, number]) => [Number(x.toFixed(4)), Number(y.toFixed(4))];

describe('default seat points', () => {
  it.each<[number, number, number[]]>([
    [0, 6, [0.5, 0.83]],
    [1, 6, [0.1536, 0.65]],
    [2, 6, [0.1536, 0.29]],
    [3, 6, [0.5, 0.11]],
    [4, 6, [0.8464, 0.29]],
    [5, 6, [0.8464, 0.65]],
    [0, 2, [0.5, 0.83]],
    [1, 2, [0.5, 0.11]],
    [0, 1, [0.5, 0.83]],
  ])('place %i of %i', (place, seats, point) => expect(round4(seat_point(place, seats))).toEqual(point));
});

it.each<[number, number, number]>([
  [-5, 0.25, -0.23],
  [5, 0.25, 1.23],
  [0.4, 0.25, 0.4],
  [-1, 0, 0.02],
])('hold(%s) with spill %s → %s', (value, spill, held) => expect(hold(value, spill)).toBeCloseTo(held, 12));

describe('reading a payload', () => {
  it.each<[string, unknown]>([
    ['nothing', undefined],
    ['a text', 'hud'],
    ['members of the wrong type', { table: 5, layout: [], huds: {}, marked: 'x', cards_at: {}, active: 'yes', spill: 'wide' }],
    ['a table of the wrong shape', { table: { seats: 'many', hands: [null, { id: {} }], max_seats: -3 } }],
  ])('%s gives a usable state', (_, raw) => {
    const state = read_payload(raw);
    expect(state.spill).toBe(0);
    expect(state.active).toBe(false);
    expect(state.marked).toEqual([]);
    expect(state.table === null || (state.table.seats.length === 0 && state.table.hands.length === 0)).toBe(true);
  });

  it('takes 6 seats when the table gives none, and hand ids as texts', () => {
    const state = read_payload({ table: { site: 'winamax', hand: 18, hands: [{ id: 18, cards: 'AhKd', pot_bb: 3 }] }, marked: [17, '16'] });
    expect(layout_key(state.table)).toBe('winamax|6');
    expect(state.table?.hand).toBe('18');
    expect(state.marked).toEqual(['17', '16']);
    expect(layout_key(null)).toBe('');
  });
});

describe('rows of the panels', () => {
  const huds = [{ id: 'mine', rows: [['alias', 'af'], ['alias']] }];
  it.each<[string, unknown, unknown, string[][]]>([
    ['the named definition’s', 'mine', {}, [['af']]],
    ['the layout’s stats without one', 'other', { stats: [['wtsd', 'alias']] }, [['wtsd']]],
    ['the single default row otherwise', undefined, {}, [['vpip', 'pfr', 'hands']]],
  ])('%s', (_, hud, layout, rows) => expect(rows_for(read_payload({ table: { hud }, huds, layout })).rows).toEqual(rows));
});

describe('keeping what a payload left unchanged', () => {
  const seat = (hands: number) => ({ seat: 's1', place: 1, stats: { vpip: [30, 3, 10] }, sides: {}, hands });
  const before = { table: { hand: '7', seats: [seat(10), seat(20)] }, marked: ['1', '2'], layout: { stats: [['vpip']] } };

  it('gives the earlier object itself when nothing changed', () => {
    expect(keep_equal(before, structuredClone(before))).toBe(before);
  });

  it('shares every unchanged part of a changed payload and takes the new values', () => {
    const next = structuredClone(before);
    next.table.seats[1].hands = 21;
    const kept = keep_equal(before, next);
    expect(kept).toEqual(next);
    expect(kept).not.toBe(before);
    expect(kept.table.seats[0]).toBe(before.table.seats[0]);
    expect(kept.table.seats[1]).not.toBe(before.table.seats[1]);
    expect(kept.table.seats[1].stats).toBe(before.table.seats[1].stats);
    expect(kept.marked).toBe(before.marked);
    expect(kept.layout).toBe(before.layout);
  });

  it.each<[string, unknown, unknown]>([
    ['a member added', { a: 1 }, { a: 1, b: 2 }],
    ['a member taken out', { a: 1, b: 2 }, { a: 1 }],
    ['a member present but undefined', { a: 1 }, { a: 1, b: undefined }],
    ['a longer list', [1, 2], [1, 2, 3]],
    ['a shorter list', [1, 2, 3], [1, 2]],
    ['a list for an object', { 0: 1 }, [1]],
    ['a number for a text', ['1'], [1]],
    ['null for a value', [null], [0]],
    ['no earlier state', null, { a: 1 }],
  ])('%s is a change', (_, prev, next) => {
    const kept = keep_equal(prev, next);
    expect(kept).not.toBe(prev);
    expect(kept).toEqual(next);
  });
});

describe('the opponent target of a click', () => {
  const state = (max_seats: unknown, seats: unknown[] = []) =>
    read_payload({ table: { site: 'ps', max_seats, variant: 'CASH_NLHE', reference: { vpip: 0.25 }, seats } });
  const seat = read_seat({ seat: 'a', place: 1, name: 'Bob', opp: 'Bob', hands: 10, stats: { vpip: [30, 3, 10] } })!;

  it.each<[number, string]>([
    [2, 'HU'],
    [3, '3MAX'],
    [4, '6MAX'],
    [6, '6MAX'],
    [7, '9MAX'],
    [10, '9MAX'],
  ])('%i seats → %s', (seats, size) => expect(table_size_name(seats)).toBe(size));

  it('opens on a statistic with a popup, never on a name, a seat without opp or no table', () => {
    expect(opponent_target(state(9), seat, 'vpip')).toEqual({
      name: 'Bob',
      label: 'Bob',
      site: 'ps',
      size: '9MAX',
      stat: 'VPIP 30 · 3/10',
      spot: null,
      scale: { k: 3, n: 10, ref: 0.25 },
    });
    expect(opponent_target(state(9), seat, 'hands')).toMatchObject({ stat: '10 hands', results: true, variant: 'CASH_NLHE' });
    expect(opponent_target(state(9), seat, null)).toBeNull();
    expect(opponent_target(state(9), seat, 'name')).toBeNull();
    expect(opponent_target(state(9), { ...seat, opp: undefined }, 'vpip')).toBeNull();
    expect(opponent_target(read_payload({}), seat, 'vpip')).toBeNull();
  });
});
