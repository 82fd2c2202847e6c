import { describe, expect, it } from 'vitest';
import { readCurve } from './curve';
import { CurveReader, curveOfBody, curveOfResponse, readCurveBytes } from './curveBytes';

const bytesOf = (text: string) => new TextEncoder().encode(text);
/** What the platform's reader makes of a body. */
const platform = (text: string, tournament = false) => readCurve(JSON.parse(text), tournament);

describe('reading the chart reply from its bytes', () => {
  // [what, body, read in one pass]
  const cases: Array<[string, string, boolean]> = [
    ['empty list', '[]', true],
    ['spaces everywhere', ' \n[ { "hand_num" : 1 , "won" : 2.5 , "currency" : "EUR" } ,\t{"hand_num":2,"won":-0.25} ]\r\n', true],
    ['no money on the first point', '[{"hand_num":1,"won":1},{"hand_num":2,"won":2,"currency":"USD"}]', true],
    ['money in a tournament', '[{"hand_num":1,"won":1,"currency":"USD"}]', true],
    ['money not a text', '[{"hand_num":1,"currency":5},{"hand_num":2,"currency":"USD"}]', true],
    ['money not ASCII', '[{"hand_num":1,"won":1,"currency":"€uro"}]', true],
    ['first point without a hand number still gives the money', '[{"won":1,"currency":"GBP"},{"hand_num":3,"won":1}]', true],
    ['missing, null, text and boolean amounts', '[{"hand_num":1,"won":null,"won_ev":"3","won_bb":true,"won_without_showdown":false}]', true],
    ['hand number as text is no point', '[{"hand_num":"1","won":1},{"hand_num":2,"won":1}]', true],
    ['a later member of the same name wins', '[{"hand_num":1,"won":1,"won":7,"won_bb":3,"won_bb":null}]', true],
    ['other members skipped', '[{"id":"x","hand_num":1,"site":"Winamax","won":1,"won_bbx":9}]', true],
    ['long and exponent numbers', '[{"hand_num":1e0,"won":0.30000000000000004,"won_ev":1.7976931348623157e308,"won_bb":-1234567890123456789}]', true],
    ['beyond a double is missing', '[{"hand_num":1,"won":1e400,"won_ev":-1e400}]', true],
    ['negative zero and tiny', '[{"hand_num":0,"won":-0,"won_ev":0.000000000000000000000000123,"won_bb":5e-324}]', true],
    ['empty object', '[{},{"hand_num":4}]', true],
    ['not a list', '{"points":[]}', false],
    ['a member that is a list', '[{"hand_num":1,"won":[1]}]', false],
    ['a member that is an object', '[{"hand_num":1,"meta":{"a":1}}]', false],
    ['an escaped text', '[{"hand_num":1,"currency":"U\\u0053D"}]', false],
    ['an element that is not an object', '[1,{"hand_num":2,"won":1},null]', false],
    ['a byte-order mark', '\ufeff[{"hand_num":1,"won":1}]', false],
  ];

  it.each(cases)('%s: the same curve as the platform reader', (_, body, onePass) => {
    for (const tournament of [false, true]) {
      expect(readCurveBytes(bytesOf(body), tournament) !== null).toBe(onePass);
      expect(curveOfBody(bytesOf(body), tournament)).toEqual(platform(body.replace(/^\ufeff/, ''), tournament));
    }
  });

  it.each(cases)('%s: the same curve whichever byte the body is cut at', (_, body, onePass) => {
    const bytes = bytesOf(body);
    const whole = readCurveBytes(bytes, false);
    for (let cut = 0; cut <= bytes.length; cut += 1) {
      const reader = new CurveReader(false);
      reader.push(bytes.subarray(0, cut));
      reader.push(bytes.subarray(cut));
      const read = reader.end();
      expect(read !== null, `cut at ${cut}`).toBe(onePass);
      if (onePass) expect(read, `cut at ${cut}`).toEqual(whole);
    }
  });

  it('reads a body cut into single bytes, and one cut inside a text holding a closing brace', () => {
    const body = '[{"hand_num":1,"won":-1.5e1,"currency":"{}}"}, {"hand_num":2,"won":null} ,{}]';
    const bytes = bytesOf(body);
    const reader = new CurveReader(false);
    for (let k = 0; k < bytes.length; k += 1) reader.push(bytes.subarray(k, k + 1));
    expect(reader.end()).toEqual(platform(body));
    const cut = body.indexOf('}}"') + 1;
    const twice = new CurveReader(false);
    twice.push(bytes.subarray(0, cut));
    twice.push(bytes.subarray(cut));
    expect(twice.end()).toEqual(platform(body));
  });

  it('fails on a malformed body with the platform reader’s error', () => {
    for (const body of [
      '',
      'oops',
      '[',
      '[{"hand_num":1,}]',
      '[{"hand_num":01}]',
      '[{"hand_num":1.}]',
      '[{"hand_num":-}]',
      '[{"won":1}]x',
      '[{"a":nul}]',
      '[{"a":"\u0001"}]',
    ]) {
      expect(readCurveBytes(bytesOf(body), false)).toBeNull();
      let expected: unknown;
      try {
        JSON.parse(body);
      } catch (error) {
        expected = error;
      }
      expect(() => curveOfBody(bytesOf(body), false)).toThrow((expected as Error).message);
    }
  });

  it('reads a reply as its pieces arrive, and gives a malformed or cut reply the platform reader’s error', async () => {
    const respond = (...pieces: string[]) =>
      new Response(
        new ReadableStream<Uint8Array>({
          start(controller) {
            for (const piece of pieces) controller.enqueue(bytesOf(piece));
            controller.close();
          },
        }),
      );
    const body = '[{"hand_num":1,"won":2,"currency":"USD"},{"hand_num":2,"won":3.25}]';
    await expect(curveOfResponse(respond(body.slice(0, 17), body.slice(17, 45), body.slice(45)), false)).resolves.toEqual(platform(body));
    // Not the usual shape: read by the platform's reader from every piece, the first included.
    const other = '[1,{"hand_num":2,"won":1}]';
    await expect(curveOfResponse(respond(other.slice(0, 3), other.slice(3)), false)).resolves.toEqual(platform(other));
    for (const pieces of [['[{"hand_num":1,'], ['[{"hand_num":1}', ']]'], ['<html>', 'Bad Gateway</html>'], []]) {
      let expected: unknown;
      try {
        JSON.parse(pieces.join(''));
      } catch (error) {
        expected = error;
      }
      await expect(curveOfResponse(respond(...pieces), false)).rejects.toThrow((expected as Error).message);
    }
    const stopped = new AbortController();
    stopped.abort();
    await expect(curveOfResponse(respond(body), false, stopped.signal)).rejects.toThrow('aborted');
  });

  it('reads long decimals to the same doubles as the platform reader, halfway ones and powers of two included', () => {
    let seed = 11;
    const random = () => ((seed = (seed * 16807) % 2147483647) - 1) / 2147483646;
    const digits = (n: number) => Array.from({ length: n }, () => String(Math.floor(random() * 10))).join('');
    const texts = [
      // Halfway between two doubles, and next to halfway.
      '9007199254740993',
      '9007199254740995',
      '18014398509481985',
      '4503599627370496.5',
      '4503599627370497.5',
      '4503599627370497.4999',
      '9007199254740993.0001',
      // Powers of two, where the step below is half the step above.
      '9007199254740992.000',
      '1152921504606846976',
      '0.1250000000000000000',
      '1.000000000000000111',
      '0.9999999999999999445',
      // Many digits, and a long fraction.
      '9999999999999999999',
      '99999999999999999999.9',
      '0.30000000000000004',
      '0.1000000000000000055511151231257827',
      '123.45678901234567',
      '0.000000000000000000001234567890123456',
    ];
    // Random decimals of sixteen to twenty digits, the point anywhere among them.
    for (let k = 0; k < 20000; k += 1) {
      const text = `${1 + Math.floor(random() * 9)}${digits(15 + Math.floor(random() * 5))}`;
      const point = Math.floor(random() * (text.length + 1));
      texts.push(point === text.length ? text : `${text.slice(0, point) || '0'}.${text.slice(point)}`);
    }
    const body = `[${texts.map((t, k) => `{"hand_num":${k},"won":${t},"won_ev":-${t}}`).join(',')}]`;
    const curve = readCurveBytes(bytesOf(body), false);
    expect(curve).not.toBeNull();
    const expected = texts.map(Number);
    expect(Array.from(curve!.money.won)).toEqual(expected);
    expect(Array.from(curve!.money.won_ev)).toEqual(expected.map((v) => -v));
  });

  it('reads a long random reply to the same doubles as the platform reader', () => {
    let seed = 7;
    const random = () => ((seed = (seed * 16807) % 2147483647) - 1) / 2147483646;
    let won = 0;
    const points = Array.from({ length: 5000 }, (_, i) => {
      won += (random() - 0.5) * 3;
      const pick = random();
      const odd = pick < 0.1 ? null : pick < 0.2 ? Math.round(won * 100) / 100 : pick < 0.25 ? won * 1e-9 : pick < 0.3 ? won * 1e21 : won;
      return {
        hand_num: i + 1,
        won,
        won_ev: odd,
        won_without_showdown: won / 3,
        won_bb: won * 50,
        won_ev_bb: -won,
        won_without_showdown_bb: i % 2 ? 0.1 * i : -i,
        currency: 'USD',
      };
    });
    const body = JSON.stringify(points);
    const curve = readCurveBytes(bytesOf(body), false);
    expect(curve).not.toBeNull();
    expect(curve).toEqual(platform(body));
    expect(curve!.hands).toHaveLength(5000);
    // The same body in pieces of random lengths: the columns grow as the pieces come.
    const bytes = bytesOf(body);
    const reader = new CurveReader(false);
    for (let at = 0; at < bytes.length;) {
      const next = Math.min(bytes.length, at + 1 + Math.floor(random() * 9000));
      reader.push(bytes.subarray(at, next));
      at = next;
    }
    expect(reader.end()).toEqual(curve);
  });
});
