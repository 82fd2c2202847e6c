import { describe, expect, it } from 'vitest';
import { amountsOf, decimalMarkOf, type DecimalMark } from './handAmounts';

describe('amounts as rooms write them', () => {
  it.each<[string, DecimalMark, number[]]>([
    ['1,500 in chips', '.', [1500]],
    ['$1,234.50', '.', [1234.5]],
    ['12,345,678', '.', [12_345_678]],
    ['1 500 in chips', '.', [1500]],
    ['1\u00a0500,25 €', ',', [1500.25]],
    ['1.500,00 €', ',', [1500]],
    ['0,50€', ',', [0.5]],
    ['$2.00', '.', [2]],
    // A comma between two amounts stays a separator; so does one not before a group of three.
    ['1,500, 10', '.', [1500, 10]],
    ['1,500,10', '.', [1500, 10]],
    ['raises 2 to 6', '.', [2, 6]],
    // A first group longer than three digits is no grouped amount.
    ['1500,000', '.', [1500, 0]],
    ['1,500.250,5', '.', [1500.25, 5]],
  ])('%s (decimal %s)', (text, mark, amounts) => {
    expect(amountsOf(text, mark)).toEqual(amounts);
  });

  it.each<[string, DecimalMark]>([
    ['Seat 1: Al (1,500 in chips)', '.'],
    ['Seat 1: Al ($1,234.50 in chips)', '.'],
    ['Seat 1: Al (1.500,00 € in chips)', ','],
    ['Seat 1: Al (0,50€)\nAl: calls 0,02€', ','],
    ['Seat 1: Al (0,50€)\nAl: calls 0.02€', '.'],
  ])('reads the decimal mark of %j as %s', (text, mark) => {
    expect(decimalMarkOf(text)).toBe(mark);
  });

  it('reads a megabyte of digits once, as no amount', () => {
    expect(amountsOf(`(${'9'.repeat(1_000_000)})`, '.')).toEqual([]);
  });
});
