import { describe, expect, it } from 'vitest';
import {
  DEFAULT_FILTERS,
  formatDefaults,
  mergeMemory,
  readFormatMemory,
  readStoredFilters,
  remember,
  switchFormat,
  tableSizesOf,
  variantOf,
  type PageFilters,
} from './filters';

const filters = (over: Partial<PageFilters> = {}): PageFilters => ({ ...DEFAULT_FILTERS, ...over });

describe('the scope asked for', () => {
  it.each([
    ['Cash', 'NLHE', 'CASH_NLHE'],
    ['MTT', 'NLHE', 'MTT_NLHE'],
    [' mtt , Cash', 'PLO', 'MTT_PLO'],
    ['Cash', 'NLHE,PLO', 'CASH_NLHE,CASH_PLO'],
    ['Cash', '', 'CASH_NLHE,CASH_PLO'],
    ['Cash', ' , ', 'CASH_NLHE,CASH_PLO'],
    ['Cash', 'plo,PLO5,PLO', 'CASH_NLHE,CASH_PLO'],
    ['Spin', 'PLO,NLHE', 'CASH_PLO,CASH_NLHE'],
  ])('format %j and games %j give the variant %s', (format, card_game, variant) => {
    expect(variantOf({ format, card_game })).toBe(variant);
  });

  it.each([
    ['Cash', '3MAX,6MAX,9MAX', '3MAX,6MAX,9MAX'],
    ['Cash', '', '3MAX,6MAX,9MAX'],
    ['MTT', '', '3MAX,6MAX,8MAX'],
    ['Cash', '8MAX', '9MAX'],
    ['MTT', '9MAX', '8MAX'],
    ['Cash', ' 6max , hu ', 'HU,6MAX'],
    ['Cash', '9MAX,8MAX', '9MAX'],
    ['Cash', '10MAX', '10MAX'],
    ['Cash', '10MAX,6MAX', '6MAX'],
  ])('format %j and sizes %j ask for %s', (format, table_size, sizes) => {
    expect(tableSizesOf({ format, table_size })).toBe(sizes);
  });
});

describe('stored filters', () => {
  it('lays a stored object over the defaults, keeping defaults for members of the wrong type', () => {
    const read = readStoredFilters({ format: 'MTT', card_game: 7, is_subject_ip: true, has_showdown: 'yes', nb_flop_players: 2.5, extra: [1] });
    expect(read).toEqual({ ...DEFAULT_FILTERS, format: 'MTT', is_subject_ip: true, extra: [1] });
  });

  it.each([null, 'Cash', [{ format: 'MTT' }], 42, Object.create({ format: 'MTT' })])('reads %j as nothing stored', (stored) => {
    expect(readStoredFilters(stored)).toEqual(DEFAULT_FILTERS);
  });

  it('never takes a prototype from a stored record', () => {
    const read = readStoredFilters(JSON.parse('{"__proto__": {"format": "MTT"}}'));
    expect(read.format).toBe('Cash');
    expect(Object.getPrototypeOf(read)).toBe(Object.prototype);
  });
});

describe('per-format memory', () => {
  it('gives MTT its built-in sizes and buckets the first time, and Cash back as it was', () => {
    const cash = filters({ table_size: 'HU', card_game: 'PLO', pot_type: 'SRP' });
    const memory = remember({}, cash)!;
    const mtt = switchFormat(cash, 'MTT', memory);
    expect(mtt).toEqual({ ...cash, format: 'MTT', card_game: 'NLHE', table_size: '3MAX,6MAX,8MAX', eff_stack_bucket: '45-60bb,36-45bb,27-36bb' });
    const back = switchFormat(mtt, 'Cash', remember(memory, mtt)!);
    expect(back).toEqual(cash);
  });

  it('changes nothing when the format chosen is the one set', () => {
    const cash = filters({ table_size: 'HU' });
    expect(switchFormat(cash, 'Cash', { Cash: { table_size: '6MAX' } })).toBe(cash);
  });

  it('takes the built-in Cash choice when Cash has no memory', () => {
    expect(formatDefaults('Cash', {})).toEqual({ card_game: 'NLHE', table_size: '6MAX', eff_stack_bucket: '80-120bb' });
    expect(formatDefaults('Cash', { Cash: { table_size: 'HU', card_game: 3 } })).toEqual({ card_game: 'NLHE', table_size: 'HU', eff_stack_bucket: '80-120bb' });
  });

  it('remembers only a changed choice of one format, and keeps members it cannot read', () => {
    const stored = readFormatMemory({ Cash: { card_game: 'NLHE', table_size: '6MAX', eff_stack_bucket: '80-120bb' }, SNG: 'odd', MTT: [1] });
    expect(remember(stored, filters({ table_size: '6MAX' }))).toBeNull();
    expect(remember(stored, filters({ format: 'Cash,MTT' }))).toBeNull();
    expect(remember(stored, filters({ table_size: 'HU' }))).toEqual({
      Cash: { card_game: 'NLHE', table_size: 'HU', eff_stack_bucket: '80-120bb' },
      SNG: 'odd',
      MTT: [1],
    });
  });

  it('lays formats remembered early over the memory that arrives later', () => {
    expect(mergeMemory({ Cash: { table_size: 'HU' }, MTT: { table_size: '8MAX' } }, { Cash: { table_size: '6MAX' } })).toEqual({
      Cash: { table_size: '6MAX' },
      MTT: { table_size: '8MAX' },
    });
  });
});
