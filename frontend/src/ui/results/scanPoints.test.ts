import { describe, expect, it } from 'vitest';
import { readCurve } from './curve';
import { scanPoints, type PointColumns } from './scanPoints';

const KEYS = ['hands', 'won', 'ev', 'wosd', 'sd', 'wonBb', 'evBb', 'wosdBb', 'sdBb'] as const;
const made = (room: number, from?: PointColumns, n = 0) =>
  Object.fromEntries(
    KEYS.map((key) => {
      const column = new Float64Array(room);
      if (from) column.set(from[key].subarray(0, n));
      return [key, column];
    }),
  ) as unknown as PointColumns;

/**
 * The run of a list's text between its brackets, read straight into columns with room for a few
 * points, given more room each time they are full, as a curve's columns of their length.
 */
function scanned(list: string) {
  const to = list.lastIndexOf(']');
  let into = made(7);
  let n = 0;
  let hasBb = false;
  let first: { currency: string | null } | undefined;
  for (let at = list.indexOf('[') + 1; ;) {
    const run = scanPoints(list, at, to, into, n);
    if (!run) return null;
    n += run.read;
    hasBb ||= run.hasBb;
    first ??= run.first;
    if (run.end === to) break;
    into = made(n * 2, into, n);
    at = run.end;
  }
  const cut = (key: (typeof KEYS)[number]) => [...into[key].subarray(0, n)];
  return {
    hands: cut('hands'),
    money: { won: cut('won'), won_ev: cut('ev'), won_without_showdown: cut('wosd'), won_at_showdown: cut('sd') },
    bb: { won: cut('wonBb'), won_ev: cut('evBb'), won_without_showdown: cut('wosdBb'), won_at_showdown: cut('sdBb') },
    hasBb,
    currency: first?.currency ?? null,
  };
}

/** What the platform's reader makes of the same list. */
function parsed(list: string) {
  const curve = readCurve(JSON.parse(list), false);
  const series = (columns: typeof curve.money) => ({
    won: [...columns.won],
    won_ev: [...columns.won_ev],
    won_without_showdown: [...columns.won_without_showdown],
    won_at_showdown: [...columns.won_at_showdown],
  });
  return { hands: [...curve.hands], money: series(curve.money), bb: series(curve.bb), hasBb: curve.hasBb, currency: curve.currency };
}

describe('reading points straight from the text', () => {
  it.each([
    ['0'],
    ['-0'],
    ['7'],
    ['-12.5'],
    ['0.1'],
    ['0.30000000000000004'],
    ['123456789012345'],
    ['1234567890123456789'],
    ['9007199254740993'],
    ['1e22'],
    ['1e23'],
    ['1.5e-7'],
    ['2.5E-3'],
    ['-1E+2'],
    ['0.000001'],
    ['0.0000000000000000000000001'],
    ['5e-324'],
    ['1e-400'],
    ['1.7976931348623157e308'],
    ['1e400'],
    ['-1e400'],
    ['1e0000000000000000000000000000000000000000001'],
  ])('reads the number %s as the platform does', (number) => {
    const list = `[{"hand_num":1,"won":${number},"won_bb":${number}}]`;
    expect(scanned(list)).toEqual(parsed(list));
    // -0 stays -0: a total may be drawn as such.
    expect(Object.is(scanned(list)!.money.won[0], parsed(list).money.won[0])).toBe(true);
  });

  it('reads any number the platform writes exactly as the platform reads it', () => {
    let seed = 7;
    const random = () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed / 2147483648;
    };
    const amounts = Array.from({ length: 3000 }, (_, k) => {
      const magnitude = 10 ** Math.floor(random() * 40 - 20);
      const value = (random() - 0.5) * magnitude;
      return k % 3 === 0 ? Math.round(value * 100) / 100 : value;
    });
    const list = JSON.stringify(amounts.map((won, k) => ({ hand_num: k + 1, won, won_ev: -won, won_without_showdown: won / 3, won_bb: won * 7 })));
    expect(scanned(list)).toEqual(parsed(list));
  });

  it.each([
    [
      'nulls, truths, texts and members it does not know',
      '[{"hand_num":1,"won":null,"won_ev":true,"won_bb":false,"won_ev_bb":"12","note":"x","currency":"€"},{"hand_num":2}]',
    ],
    ['no hand number, an empty point and spaces', ' {"won":1,"currency":"GBP"} , {} ,\n{ "hand_num" : 3 , "won" : -2 }\t'],
    ['a currency that is not a text', '[{"hand_num":1,"currency":5},{"hand_num":2,"currency":"USD"}]'],
    ['a later member of the same name wins', '[{"hand_num":1,"won":1,"won":"x"},{"hand_num":2,"won_bb":3,"won_bb":null}]'],
    ['more points than the columns first have room for', JSON.stringify(Array.from({ length: 5000 }, (_, k) => ({ hand_num: k, won: k / 4, won_bb: k })))],
  ])('reads %s as the platform does', (_, text) => {
    const list = text.trimStart().startsWith('[') ? text : `[${text}]`;
    expect(scanned(list)).toEqual(parsed(list));
  });

  it.each([
    ['an escape in a text', '[{"hand_num":1,"currency":"\\u0055SD"}]'],
    ['an escape in a member’s name', '[{"hand_num":1,"w\\u006fn":2}]'],
    ['a nested value', '[{"hand_num":1,"m":[1,2]}]'],
    ['an element that is not an object', '[1,{"hand_num":2}]'],
    ['a leading zero', '[{"hand_num":01}]'],
    ['a point with no digits after it', '[{"hand_num":1.}]'],
    ['a number without digits', '[{"hand_num":-}]'],
    ['an exponent without digits', '[{"hand_num":1e+}]'],
    ['a sign the format has not', '[{"hand_num":+1}]'],
    ['a control character in a text', '[{"hand_num":1,"a":"x\ty"}]'],
    ['a comma too many', '[{"hand_num":1,},{"hand_num":2}]'],
    ['a missing comma', '[{"hand_num":1} {"hand_num":2}]'],
    ['an element too few', '[{"hand_num":1},]'],
    ['a word cut short', '[{"hand_num":1,"won":nul}]'],
  ])('leaves %s to the platform’s reader', (_, list) => {
    expect(scanned(list)).toBeNull();
  });
});
