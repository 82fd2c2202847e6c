import type { Page } from 'playwright-core';
import { afterEach, describe, expect, it } from 'vitest';
import type { FakeCall, FakeScript } from '../src/lib/testing/fakeBridge';
import { emitEvent, fakeCalls, newPageWithFakeBridge, releaseAnswers, type OpenedPage } from './support/browser';
import { useBuiltPages } from './support/suite';

const suite = useBuiltPages();
const LABEL = 'hud-00112233aabbccdd';
// A 900 × 600 overlay with the spill 0.25: the table is the 600 × 400 area at (150, 100).
const VIEWPORT = { width: 900, height: 600 };
const TABLE = { left: 150, top: 100, width: 600, height: 400 };

const seat = (place: number, extra: Record<string, unknown> = {}) => ({
  seat: `s${place}`,
  place,
  name: `Player ${place}`,
  opp: `opp-${place}`,
  hero: false,
  pos: 'CO',
  cards: [],
  hands: 120,
  stack_bb: 98.5,
  stats: { vpip: [24.2, 29, 120], pfr: [18, 21, 117] },
  sides: { vpip: 1 },
  ...extra,
});

/** The hero at place 0 and an opponent at each of the other places, with what each opponent adds. */
const seats = (places = [1, 2, 3, 4, 5], extra: (place: number) => Record<string, unknown> = () => ({})) => [
  seat(0, { hero: true, name: 'Me', opp: undefined }),
  ...places.map((p) => seat(p, extra(p))),
];

const payload = (table: Record<string, unknown> = {}, extra: Record<string, unknown> = {}) => ({
  table: {
    site: 'winamax',
    max_seats: 6,
    hud: 'default',
    variant: 'CASH_NLHE',
    reference: { vpip: 0.27 },
    hand: '17',
    hands: [
      { id: '17', cards: ['Ah', 'Kd'], pot_bb: 12.36 },
      { id: '16', cards: 'QsQc', pot_bb: 3 },
    ],
    seats: seats(),
    ...table,
  },
  layout: {},
  huds: [{ id: 'default', name: 'Default', format: '', card_game: '', table_size: '', rows: [['name'], ['vpip', 'pfr', 'hands']], stats: [] }],
  marked: [],
  cards_at: null,
  active: false,
  spill: 0.25,
  ...extra,
});

const script = (data: unknown = payload(), more: FakeScript['answers'] = {}): FakeScript => ({
  label: LABEL,
  answers: {
    hud_data: { ok: data },
    hud_panels: { ok: null },
    hud_drag: { ok: null },
    hud_move: { ok: null },
    hud_mark: { ok: null },
    open_opponent: { ok: null },
    ...more,
  },
});

let opened: OpenedPage | null = null;
afterEach(async () => {
  await opened?.context.close();
  opened = null;
});

async function openOverlay(s: FakeScript = script()): Promise<Page> {
  opened = await newPageWithFakeBridge(suite.browser, s, VIEWPORT);
  await opened.page.goto(`${suite.served.origin}/hud.html`);
  return opened.page;
}

const callsOf = async (page: Page, name: string) => (await fakeCalls(page)).filter((c: FakeCall) => c.name === name).map((c) => c.args);
const boxes = (page: Page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('.hud-panel, .hud-hands')].map((e) => {
      const b = e.getBoundingClientRect();
      return [b.left, b.top, b.width, b.height];
    }),
  );
// Waits until the last hud_panels call names exactly the boxes drawn now.
async function reportedAsDrawn(page: Page): Promise<void> {
  const drawn = { label: LABEL, panels: await boxes(page) };
  await expect.poll(async () => (await callsOf(page, 'hud_panels')).at(-1)).toEqual(drawn);
}
// The default overlay with its panels drawn in their faces and reported.
async function openSettledOverlay(): Promise<Page> {
  const page = await openOverlay();
  await page.locator('.hud-panel').nth(4).waitFor();
  await page.evaluate(() => document.fonts.ready);
  await reportedAsDrawn(page);
  return page;
}
const centreOf = async (page: Page, selector: string) => {
  const box = (await page.locator(selector).boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
};

describe('the overlay page', () => {
  it('paints nothing while it has no table, and reports no panel', async () => {
    const page = await openOverlay(script({ table: null, layout: {}, huds: [], marked: [], cards_at: null, active: false, spill: 0.25 }));
    await expect.poll(() => callsOf(page, 'hud_panels')).toContainEqual({ label: LABEL, panels: [] });
    await page.evaluate(() => document.fonts.ready);
    const painted = await page.evaluate(() =>
      [document.documentElement, ...document.querySelectorAll('body, body *')]
        .filter((e) => e.tagName !== 'SCRIPT')
        .map((e) => getComputedStyle(e))
        .filter((s) => s.backgroundColor !== 'rgba(0, 0, 0, 0)' || s.backgroundImage !== 'none' || s.borderTopStyle !== 'none' || s.boxShadow !== 'none'),
    );
    expect(painted).toEqual([]);
    expect(await page.evaluate(() => document.body.innerText.trim())).toBe('');
    expect(opened!.problems).toEqual([]);
  });

  it('draws a panel at each opponent’s seat, none for the hero, and reports the drawn boxes', async () => {
    const page = await openOverlay();
    await page.locator('.hud-panel').nth(4).waitFor();
    expect(await page.locator('.hud-panel').count()).toBe(5);
    const expected = [
      [0.1536, 0.65],
      [0.1536, 0.29],
      [0.5, 0.11],
      [0.8464, 0.29],
      [0.8464, 0.65],
    ];
    for (const [i, [x, y]] of expected.entries()) {
      const centre = await centreOf(page, `.hud-panel >> nth=${i}`);
      expect(centre.x).toBeCloseTo(TABLE.left + x * TABLE.width, 0);
      expect(centre.y).toBeCloseTo(TABLE.top + y * TABLE.height, 0);
    }
    expect(await page.locator('.hud-panel').first().getAttribute('title')).toBe('Player 1');
    await page.evaluate(() => document.fonts.ready);
    await reportedAsDrawn(page);
    const drawn = await boxes(page);
    expect(drawn).toHaveLength(6);
    // The hands box's bottom-left corner stands at [0.02, 0.8] of the table.
    const [left, top, , h] = drawn[5];
    expect(left).toBeCloseTo(TABLE.left + 0.02 * TABLE.width, 0);
    expect(top + h).toBeCloseTo(TABLE.top + 0.8 * TABLE.height, 0);
    expect(await page.locator('.hud-hands .hud-pot').first().innerText()).toBe('12.4 bb');
    expect(opened!.problems).toEqual([]);
  });

  it('reports the panels after every drawing, and neither draws nor reports a payload that changed nothing', async () => {
    const page = await openSettledOverlay();
    await page.evaluate(() => {
      const w = window as unknown as { __mutations: number };
      w.__mutations = 0;
      new MutationObserver((records) => (w.__mutations += records.length)).observe(document.body, {
        subtree: true,
        childList: true,
        attributes: true,
        characterData: true,
      });
    });
    const cases: { name: string; payload: unknown; mutates: boolean }[] = [
      { name: 'the same payload again', payload: payload(), mutates: false },
      {
        name: 'one figure moved',
        payload: payload({
          seats: seats(undefined, (p) => (p === 3 ? { hands: 121 } : {})),
        }),
        mutates: true,
      },
      {
        name: 'that payload again',
        payload: payload({
          seats: seats(undefined, (p) => (p === 3 ? { hands: 121 } : {})),
        }),
        mutates: false,
      },
      {
        name: 'a figure one digit longer',
        payload: payload({
          seats: seats(undefined, (p) => (p === 3 ? { hands: 1210 } : {})),
        }),
        mutates: true,
      },
      {
        name: 'a new hand with other cards and pot',
        payload: payload({
          seats: seats(undefined, (p) => (p === 3 ? { hands: 1211 } : {})),
          hand: '18',
          hands: [
            { id: '18', cards: ['Tc', '9c'], pot_bb: 1250 },
            { id: '17', cards: ['Ah', 'Kd'], pot_bb: 12.36 },
          ],
        }),
        mutates: true,
      },
    ];
    for (const c of cases) {
      const before = (await callsOf(page, 'hud_panels')).length;
      await page.evaluate(() => ((window as unknown as { __mutations: number }).__mutations = 0));
      await emitEvent(page, 'hud', c.payload);
      const calls = await callsOf(page, 'hud_panels');
      expect(calls.length, c.name).toBe(before + (c.mutates ? 1 : 0));
      expect(calls.at(-1), c.name).toEqual({ label: LABEL, panels: await boxes(page) });
      const mutations = await page.evaluate(() => (window as unknown as { __mutations: number }).__mutations);
      expect(mutations > 0, c.name).toBe(c.mutates);
    }
    expect(await page.locator('.hud-panel >> nth=2').innerText()).toContain('1211');
    expect(opened!.problems).toEqual([]);
  });

  it('reports the panels again as laid out when a drawing that kept their shape changed a box', async () => {
    const page = await openSettledOverlay();
    const before = await boxes(page);
    // As a font whose figures differ in width would: the drawn figures keep their shape, yet a box
    // grows (here by a rule on a tooltip that the payload changes).
    await page.addStyleTag({ content: '.edition-public .hud .hud-stat[title$="/121"] { padding-left: 40px }' });
    const panels = (await callsOf(page, 'hud_panels')).length;
    await emitEvent(
      page,
      'hud',
      payload({
        seats: seats(undefined, () => ({ stats: { vpip: [24.2, 29, 121], pfr: [18, 21, 117] } })),
      }),
    );
    await expect.poll(async () => (await callsOf(page, 'hud_panels')).length).toBe(panels + 2);
    expect((await callsOf(page, 'hud_panels')).at(-1)).toEqual({ label: LABEL, panels: await boxes(page) });
    expect((await boxes(page))[0][2]).toBeGreaterThan(before[0][2] + 30);
    expect(opened!.problems).toEqual([]);
  });

  it('reports the panels again when faces arrive, with no drawing of the page', async () => {
    const page = await openSettledOverlay();
    const before = await boxes(page);
    // As a face that arrives late would: every panel grows, though nothing on the page was drawn.
    await page.addStyleTag({ content: '.edition-public .hud .hud-panel { padding: 12px 30px }' });
    await page.evaluate(() => document.fonts.dispatchEvent(new Event('loadingdone')));
    await reportedAsDrawn(page);
    expect((await boxes(page))[0][2]).toBeGreaterThan(before[0][2] + 40);
    expect(opened!.problems).toEqual([]);
  });

  it('drags a panel, held at the spill’s edge, and stores the point', async () => {
    const page = await openOverlay();
    const name = page.locator('.hud-panel >> nth=0').locator('.hud-name');
    const start = await centreOf(page, '.hud-panel >> nth=0 >> .hud-name');
    await name.waitFor();
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    await page.mouse.move(start.x - 300, start.y + 10, { steps: 4 });
    await page.mouse.move(-50, start.y + 10, { steps: 2 });
    await page.mouse.up();
    await expect.poll(() => callsOf(page, 'hud_move')).toHaveLength(1);
    const [moved] = (await callsOf(page, 'hud_move')) as { key: string; index: number; x: number; y: number }[];
    expect(moved.key).toBe('winamax|6');
    expect(moved.index).toBe(1);
    expect(moved.x).toBeCloseTo(-0.23, 10);
    expect(moved.y).toBeCloseTo(0.65 + 10 / 400, 3);
    expect(await callsOf(page, 'hud_drag')).toEqual([
      { label: LABEL, on: true },
      { label: LABEL, on: false },
    ]);
    expect(await callsOf(page, 'open_opponent')).toEqual([]);
    const centre = await centreOf(page, '.hud-panel >> nth=0');
    expect(centre.x).toBeCloseTo(TABLE.left - 0.23 * TABLE.width, 0);
  });

  it('ends a press whose panel a payload took away, on a release anywhere', async () => {
    const page = await openOverlay();
    const start = await centreOf(page, '.hud-panel >> nth=1 >> .hud-name');
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    await expect.poll(() => callsOf(page, 'hud_drag')).toEqual([{ label: LABEL, on: true }]);
    // Player 2 leaves: the panel under the pointer, and its capture, go.
    await emitEvent(page, 'hud', payload({ seats: seats([1, 3, 4, 5]) }));
    await expect.poll(() => page.locator('.hud-panel').count()).toBe(4);
    await page.mouse.up();
    await expect
      .poll(() => callsOf(page, 'hud_drag'))
      .toEqual([
        { label: LABEL, on: true },
        { label: LABEL, on: false },
      ]);
    // The next press is one of its own: its click opens its own seat's window.
    await page.locator('.hud-panel >> nth=1 >> [data-stat=vpip]').click();
    await expect.poll(() => callsOf(page, 'open_opponent')).toHaveLength(1);
    expect(await callsOf(page, 'open_opponent')).toMatchObject([{ target: { name: 'opp-3' } }]);
    expect(await callsOf(page, 'hud_move')).toEqual([]);
  });

  it('opens the opponent window on a click on a statistic, and nothing on the name', async () => {
    const page = await openOverlay();
    await page.locator('.hud-panel >> nth=1 >> [data-stat=vpip]').click();
    await expect.poll(() => callsOf(page, 'open_opponent')).toHaveLength(1);
    expect(await callsOf(page, 'open_opponent')).toEqual([
      {
        target: {
          name: 'opp-2',
          label: 'Anonymous',
          site: 'winamax',
          size: '6MAX',
          stat: 'VPIP 24 · 29/120',
          spot: null,
          scale: { k: 29, n: 120, ref: 0.27 },
        },
      },
    ]);
    await page.locator('.hud-panel >> nth=1 >> .hud-name').click();
    await page.locator('.hud-hands .hud-pot').click();
    await expect.poll(async () => (await callsOf(page, 'hud_drag')).length).toBe(6);
    expect(await callsOf(page, 'open_opponent')).toHaveLength(1);
    expect(await callsOf(page, 'hud_move')).toEqual([]);
  });

  it('marks a hand again on a second click before the answer, and no more once it is marked', async () => {
    const page = await openOverlay(script(payload(), { hud_mark: { ok: null, until: 'marked' } }));
    const star = page.locator('.hud-star').first();
    await expect.poll(() => star.innerText()).toBe('☆');
    expect(await star.getAttribute('title')).toBe('Mark for review');
    await star.click();
    await expect.poll(() => star.innerText()).toBe('★');
    await star.click();
    await expect.poll(async () => (await callsOf(page, 'hud_drag')).length).toBe(2);
    expect(await callsOf(page, 'hud_mark')).toEqual([
      { label: LABEL, handId: '17' },
      { label: LABEL, handId: '17' },
    ]);
    expect(await star.innerText()).toBe('★');
    await releaseAnswers(page, 'marked');
    await emitEvent(page, 'hud', payload({}, { marked: ['17'] }));
    await expect.poll(() => star.getAttribute('title')).toBe('Marked for review');
    await star.click();
    await expect.poll(async () => (await callsOf(page, 'hud_drag')).length).toBe(3);
    expect(await callsOf(page, 'hud_mark')).toHaveLength(2);
  });

  it('clears the star when the mark is refused', async () => {
    const page = await openOverlay(script(payload(), { hud_mark: { error: 'no session' } }));
    const star = page.locator('.hud-star').first();
    await star.click();
    await expect.poll(() => star.innerText()).toBe('☆');
    expect(opened!.problems).toEqual(['console: [hud] mark no session']);
  });

  it('marks no hand when a new hand comes between the press and the release of the star', async () => {
    const page = await openOverlay();
    const star = await centreOf(page, '.hud-star >> nth=0');
    await page.mouse.move(star.x, star.y);
    await page.mouse.down();
    const next = [{ id: '18', cards: ['2c', '3d'], pot_bb: 4.5 }, ...payload().table.hands];
    await emitEvent(page, 'hud', payload({ hand: '18', hands: next }));
    await expect.poll(() => page.locator('.hud-pot').first().innerText()).toBe('4.5 bb');
    expect(await centreOf(page, '.hud-star >> nth=0')).toEqual(star);
    // The click, if any, is handled before the release is acknowledged.
    await page.mouse.up();
    expect(await callsOf(page, 'hud_mark')).toEqual([]);
    await page.locator('.hud-star').first().click();
    await expect.poll(() => callsOf(page, 'hud_mark')).toEqual([{ label: LABEL, handId: '18' }]);
  });

  it('lists every recent hand, the latest last, when the box is opened', async () => {
    const page = await openOverlay();
    const toggle = page.locator('.hud-hands .hud-btn[title="Last hands"]');
    await toggle.click();
    await expect.poll(() => page.locator('.hud-hand').count()).toBe(2);
    expect(await page.locator('.hud-hand >> nth=1 >> .hud-btn[title="Last hand"]').innerText()).toBe('▴');
    expect(await page.locator('.hud-hand >> nth=0 >> .hud-pot').innerText()).toBe('3 bb');
  });

  it('shows a new hand’s cards, never the first hand’s', async () => {
    const cards = { 0: ['As', 'Ad'], 3: ['7c', '2d'] };
    const seats = (hand: string) => payload({ hand, seats: [seat(0, { hero: true, cards: cards[0] }), seat(1), seat(3, { cards: cards[3] })] });
    const page = await openOverlay(script(seats('17')));
    await page.locator('.hud-panel').first().waitFor();
    expect(await page.locator('.hud-cards').count()).toBe(0);
    await emitEvent(page, 'hud', seats('18'));
    await expect.poll(() => page.locator('.hud-cards').count()).toBe(2);
    expect(await page.locator('.hud-cards >> nth=0 >> .hud-card').count()).toBe(2);
    await emitEvent(page, 'hud', seats('18'));
    expect(await page.locator('.hud-cards').count()).toBe(2);
  });

  it('keeps a "hud" that came before the answer to hud_data', async () => {
    const page = await openOverlay(script(payload({ seats: [seat(1)] }), { hud_data: { ok: payload({ seats: [seat(1)] }), delayMs: 500 } }));
    await page.waitForFunction(
      () => (window as unknown as { __SELVANITE_FAKE__: { listenerCount(e: string): number } }).__SELVANITE_FAKE__.listenerCount('hud') > 0,
    );
    await emitEvent(page, 'hud', payload({ seats: [seat(1), seat(2)] }));
    await expect.poll(() => page.locator('.hud-panel').count()).toBe(2);
    await page.waitForTimeout(700);
    expect(await page.locator('.hud-panel').count()).toBe(2);
  });

  it('takes any malformed payload without a page error', async () => {
    const page = await openOverlay();
    await page.locator('.hud-panel').first().waitFor();
    const junk = [
      null,
      'hud',
      { table: { seats: [{ place: 'one' }, { place: -1 }, { place: 2.5 }, { place: 2, stats: { vpip: ['x'] }, hands: 'x' }], hands: [{}] } },
      { table: { max_seats: 'six', seats: null, hands: 'x' }, layout: { 'winamax|6': { 1: [null, 'y'] } }, spill: -2 },
      payload(
        { hand: '20', seats: [seat(1, { cards: ['Ah'] })] },
        {
          cards_at: [
            [null, null],
            [null, 0.2],
          ],
          huds: [{ id: 'default', rows: 'x' }],
        },
      ),
    ];
    for (const item of junk) await emitEvent(page, 'hud', item);
    await emitEvent(page, 'hud-layout', 'nonsense');
    await emitEvent(page, 'hud-active', 'true');
    await expect.poll(() => page.locator('.hud-panel').count()).toBe(1);
    const styles = await page.evaluate(() => [...document.querySelectorAll('[style]')].map((e) => e.getAttribute('style')).join(' '));
    expect(styles).not.toMatch(/NaN|undefined|Infinity/);
    const panels = (await callsOf(page, 'hud_panels')) as { panels: number[][] }[];
    expect(panels.flatMap((c) => c.panels.flat()).every(Number.isFinite)).toBe(true);
    expect(opened!.problems).toEqual([]);
  });

  it('frames the table while it is in front', async () => {
    const page = await openOverlay();
    await page.locator('.hud-panel').first().waitFor();
    await emitEvent(page, 'hud-active', true);
    await expect.poll(() => page.locator('.hud.hud-active').count()).toBe(1);
    await emitEvent(page, 'hud-active', false);
    await expect.poll(() => page.locator('.hud.hud-active').count()).toBe(0);
  });
});
