import { describe, expect, it } from 'vitest';
import { downsample, rates, readCurve, readCurveText, readCurveTextInSteps, thinnedSeries, unitOf, valueRange, type Pacing } from './curve';
import { moneySymbol } from './formats';

const point = (hand_num: number, won: number | null, extra: Record<string, unknown> = {}) => ({
  hand_num,
  won,
  won_ev: won,
  won_without_showdown: won === null ? null : won / 2,
  won_bb: won === null ? null : won * 10,
  won_ev_bb: won === null ? null : won * 10,
  won_without_showdown_bb: won === null ? null : won * 5,
  ...extra,
});

describe('reading the curve', () => {
  /** What the platform's reader makes of the whole text. */
  const whole = (text: string, tournament: boolean) => readCurve(JSON.parse(text), tournament);
  const bodies: Array<[string, string]> = [
    ['empty list', ' [ ] '],
    ['spaces everywhere', ' \n[ { "hand_num" : 1 , "won" : 2.5 , "currency" : "EUR" } ,\t{"hand_num":2,"won":-0.25} ]\r\n'],
    ['a point holding "},{" in a text', '[{"hand_num":1,"won":1,"currency":"a},{b"},{"hand_num":2,"won":2,"note":"},{\\\\"},{"hand_num":3}]'],
    ['nested lists of objects', '[{"hand_num":1,"m":[{"x":1},{"y":2}]},{"hand_num":2,"won":3}]'],
    ['elements that are not points', '[1,{"hand_num":2,"won":1},null,[{"hand_num":9}],{"hand_num":3}]'],
    ['a later member of the same name wins', '[{"hand_num":1,"won":1,"won":7},{"hand_num":2,"won_bb":3,"won_bb":null}]'],
    ['first point without a hand number still gives the money', '[{"won":1,"currency":"GBP"},{"hand_num":3,"won":1}]'],
    ['not a list', '{"points":[{"hand_num":1},{"hand_num":2}]}'],
  ];

  it('adds the showdown series, takes the first point’s money in cash mode only, and skips points without a hand number', () => {
    const reply = [point(0, 0, { currency: 'USD' }), point(10, 4), { won: 9 }, point(20, null)];
    const cash = readCurve(reply, false);
    expect([...cash.hands]).toEqual([0, 10, 20]);
    expect([...cash.money.won_at_showdown]).toEqual([0, 2, Number.NaN]);
    expect([...cash.bb.won_at_showdown]).toEqual([0, 20, Number.NaN]);
    expect(cash.currency).toBe('USD');
    expect(cash.hasBb).toBe(true);
    expect(readCurve(reply, true).currency).toBeNull();
    expect(readCurve({ points: [] }, false).hands).toHaveLength(0);
  });

  describe('from the reply text, a slice of points at a time', () => {
    it.each(bodies)('%s: the same curve as the whole text parsed, whatever the slice', (_, body) => {
      for (const tournament of [false, true]) {
        const expected = whole(body, tournament);
        for (let slice = 1; slice <= body.length + 1; slice += 1) {
          expect(readCurveText(body, tournament, slice), `slice ${slice}`).toEqual(expected);
        }
      }
    });

    it('reads many points into columns of their exact length, whatever the slice', () => {
      const points = Array.from({ length: 5000 }, (_, i) => point(i + 1, i % 7 === 0 ? null : i / 3, { currency: 'USD' }));
      const body = JSON.stringify(points);
      for (const slice of [64, 5000, body.length - 1]) {
        const read = readCurveText(body, false, slice);
        expect(read).toEqual(readCurve(points, false));
        expect(read.hands).toHaveLength(5000);
        expect(read.bb.won_at_showdown).toHaveLength(5000);
      }
    });

    it.each([
      '',
      'oops',
      '[',
      '[{"hand_num":1},',
      '[{"hand_num":1},{"hand_num":2,}]',
      '[{"hand_num":1},{"a":nul}]',
      '[{"won":1},{"won":2}]x',
      '\ufeff[{"a":1},{"b":2}]',
      '<html>Bad Gateway</html>',
    ])('fails on the malformed %j with the platform reader’s error', (body) => {
      let expected: unknown;
      try {
        JSON.parse(body);
      } catch (error) {
        expected = error;
      }
      expect(expected).toBeInstanceOf(SyntaxError);
      for (const slice of [1, 2, 5, 1 << 22]) expect(() => readCurveText(body, false, slice)).toThrow((expected as Error).message);
    });
  });

  describe('in steps that give the page’s thread back', () => {
    const body = JSON.stringify(Array.from({ length: 1000 }, (_, i) => point(i + 1, i % 7 === 0 ? null : i / 3, { currency: 'USD' })));
    /** A clock that moves 5 ms each time it is read, and a give-way that lets the tasks queued meanwhile run. */
    const pacing = (onGiveWay: () => void = () => undefined): Pacing & { givenWay: () => number } => {
      let now = 0;
      let given = 0;
      return {
        now: () => (now += 5),
        holdMs: 16,
        giveWay: () => {
          given += 1;
          onGiveWay();
          return new Promise((resolve) => setTimeout(resolve, 0));
        },
        givenWay: () => given,
      };
    };

    it('reads the same curve as at once, and lets a task queued before it run before it ends', async () => {
      const order: string[] = [];
      setTimeout(() => order.push('other task'), 0);
      const paced = pacing();
      const read = await readCurveTextInSteps(body, false, undefined, paced, 64);
      order.push('read');
      expect(read).toEqual(readCurveText(body, false));
      expect(order).toEqual(['other task', 'read']);
      // One point a slice here, 5 ms a slice by the clock: it gives way after every fourth slice.
      expect(paced.givenWay()).toBeGreaterThanOrEqual(1000 / 4 - 1);
    });

    it.each(bodies)('%s, in the pieces it came in: the same curve as the whole text parsed, wherever it was cut', async (_, body) => {
      const expected = whole(body, false);
      for (let cut = 0; cut <= body.length; cut += 1) {
        for (const slice of [1, 7]) {
          const pieces = [body.slice(0, cut), body.slice(cut, cut + 5), body.slice(cut + 5)];
          expect(await readCurveTextInSteps(pieces, false, undefined, pacing(), slice), `cut ${cut}, slice ${slice}`).toEqual(expected);
        }
      }
    });

    it('fails on a malformed text in pieces as the platform reader does', async () => {
      const body = '[{"hand_num":1},{"hand_num":2,}]';
      for (let cut = 0; cut <= body.length; cut += 1) {
        await expect(readCurveTextInSteps([body.slice(0, cut), body.slice(cut)], false, undefined, pacing(), 3)).rejects.toBeInstanceOf(SyntaxError);
      }
    });

    it.each([
      ['a short text', '[{"hand_num":1,"won":2}]'],
      ['a text that is not a list', '{"points":[]}'],
    ])('reads %s in one step', async (_, text) => {
      const paced = pacing();
      expect(await readCurveTextInSteps(text, false, undefined, paced, 64)).toEqual(readCurveText(text, false));
      expect(paced.givenWay()).toBe(0);
    });

    it('makes room for a long curve a column a step once its first slice is read, giving way between them as between slices', async () => {
      const paced = { ...pacing(), holdMs: 0 };
      let given = 0;
      paced.giveWay = () => {
        given += 1;
        return Promise.resolve();
      };
      const long = JSON.stringify(Array.from({ length: 3000 }, (_, i) => point(i + 1, i / 3)));
      const read = await readCurveTextInSteps(long, false, undefined, paced, Math.ceil(long.length / 2));
      expect(read).toEqual(readCurveText(long, false));
      // Two slices, and after the first the nine columns of hands and amounts.
      expect(given).toBe(2 + 9);
    });

    it('stops where it gives way once its load is cancelled', async () => {
      const controller = new AbortController();
      const paced = pacing(() => controller.abort());
      await expect(readCurveTextInSteps(body, false, controller.signal, paced, 64)).rejects.toMatchObject({ name: 'AbortError' });
      expect(paced.givenWay()).toBe(1);
    });

    it('fails on a malformed text as the platform reader does', async () => {
      await expect(readCurveTextInSteps(body.slice(0, -1), false, undefined, pacing(), 64)).rejects.toBeInstanceOf(SyntaxError);
    });
  });

  it('draws money without big blinds, big blinds without money, else what the player chose', () => {
    const noBb = readCurve([{ hand_num: 1, won: 1, currency: 'USD' }], false);
    expect(unitOf(noBb, moneySymbol(noBb.currency), 'bb')).toEqual({ unit: 'money', switchable: false });
    const mtt = readCurve([point(1, 1)], true);
    expect(unitOf(mtt, moneySymbol(mtt.currency), 'money')).toEqual({ unit: 'bb', switchable: false });
    const cash = readCurve([point(1, 1, { currency: 'EUR' })], false);
    expect(unitOf(cash, moneySymbol(cash.currency), 'bb')).toEqual({ unit: 'bb', switchable: true });
  });

  it.each([
    ['USD', '$'],
    ['EUR', '€'],
    ['GBP', '£'],
    ['USDT', 'USDT'],
    ['CHF', 'CHF'],
    ['', null],
    [null, null],
  ])('names the money %s on the curve as %s', (currency, symbol) => {
    expect(moneySymbol(currency)).toBe(symbol);
  });

  it('rates each series per 100 hands at the last point with won, in big blinds when there are any', () => {
    const curve = readCurve([point(0, 0), point(200, 3), point(300, null)], false);
    expect(rates(curve)).toEqual({ won: 15, won_ev: 15, won_without_showdown: 7.5, won_at_showdown: 7.5 });
    expect(rates(readCurve([point(0, 5)], false))).toEqual({});
    expect(rates(readCurve([], false))).toEqual({});
  });

  it('makes room for the unit switch below the first quarter of the curve', () => {
    const rising = new Float64Array([0, 10, 20, 30, 40, 50, 60, 70]);
    expect(valueRange([rising], false)).toEqual({ min: 0, max: 70 });
    const a = 36 / 260;
    expect(valueRange([rising], true)!.min).toBeCloseTo(0 - (70 * a) / (1 - a), 10);
    // A curve that dips late already has room under its start.
    expect(valueRange([new Float64Array([50, 60, -100, 70])], true)).toEqual({ min: -100, max: 70 });
    expect(valueRange([new Float64Array([Number.NaN])], true)).toBeNull();
    // Several series: the range of them all, the room from the lowest start among them.
    expect(valueRange([rising, new Float64Array([-10, 90, 0, 0, 0, 0, 0, 0])], false)).toEqual({ min: -10, max: 90 });
  });

  it('thins a series once per width, and keeps its extremes across widths', () => {
    const x = new Float64Array([0, 1, 2, 3]);
    const y = new Float64Array([4, -2, 9, 1]);
    const first = thinnedSeries(x, y, 2);
    expect(thinnedSeries(x, y, 2)).toBe(first);
    const wider = thinnedSeries(x, y, 4);
    expect(wider.points.x).toEqual([0, 1, 2, 3]);
    expect(wider.extremes).toBe(first.extremes);
    expect(first.extremes).toEqual({ lowest: -2, highest: 9, low: 4 });
  });
});

describe('downsampling', () => {
  it('keeps at most two points per column, the extremes in hand order, and the last point', () => {
    const n = 100_000;
    const x = new Float64Array(n).map((_, i) => i);
    const y = new Float64Array(n).map((_, i) => Math.sin(i / 50) * 100 + (i === 31_337 ? 1e6 : 0));
    const out = downsample(x, y, 500);
    expect(out.x.length).toBeLessThanOrEqual(1001);
    expect(out.x.at(-1)).toBe(n - 1);
    expect(Math.max(...(out.y as number[]))).toBe(y[31_337]);
    expect(out.x).toEqual([...out.x].sort((p, q) => p - q));
    const perColumn = new Map<number, number>();
    for (const v of out.x.slice(0, -1)) {
      const c = Math.min(499, Math.floor((v / (n - 1)) * 500));
      perColumn.set(c, (perColumn.get(c) ?? 0) + 1);
    }
    expect(Math.max(...perColumn.values())).toBeLessThanOrEqual(2);
  });

  it.each<[string, number[], number[], Array<number | null>]>([
    ['a last total between its column’s extremes', [3, 9, 4, 1, 5, 2], [0, 1, 3, 4, 5], [3, 9, 1, 5, 2]],
    ['a last total that is its column’s lowest', [3, 9, 4, 5, 2, 1], [0, 1, 3, 5], [3, 9, 5, 1]],
    ['a last point without a total', [3, 9, 4, 1, 5, Number.NaN], [0, 1, 3, 4, 5], [3, 9, 1, 5, null]],
  ])('keeps the last point, so that the line ends on the last total: %s', (_, values, x, y) => {
    const hands = new Float64Array(values.map((__, i) => i));
    // Two columns of three points each.
    expect(downsample(hands, new Float64Array(values), 2)).toEqual({ x, y });
  });

  it('keeps a gap where a whole column is missing', () => {
    const x = new Float64Array([0, 1, 2, 3]);
    const y = new Float64Array([1, Number.NaN, Number.NaN, 4]);
    expect(downsample(x, y, 4)).toEqual({ x: [0, 1, 2, 3], y: [1, null, null, 4] });
    expect(downsample(new Float64Array(0), new Float64Array(0), 10)).toEqual({ x: [], y: [] });
  });

  it('ends on a width not yet measured or a position that is not a number', () => {
    const x = new Float64Array([0, 1, 2]);
    const y = new Float64Array([1, 2, 3]);
    expect(downsample(x, y, Number.NaN)).toEqual({ x: [0, 2], y: [1, 3] });
    expect(downsample(new Float64Array([0, Number.NaN, 2]), y, 10).x).toHaveLength(3);
  });
});
