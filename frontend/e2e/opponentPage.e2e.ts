// The opponent window's results view in Chromium: the results dashboard asked exactly for the hands
// against the clicked opponent, and asked again for the next opponent the reused window gets.
import { describe, expect, it } from 'vitest';
import { emitEvent } from './support/browser';
import { openWithApi, routeOf, type ApiCall } from './support/webService';
import { useSignInSuite } from './support/suite';

const suite = useSignInSuite();

const points = [100, 200, 300].map((hand_num, i) => ({
  hand_num,
  won: i * 4,
  won_ev: i * 3,
  won_without_showdown: i,
  won_bb: i * 40,
  won_ev_bb: i * 30,
  won_without_showdown_bb: i * 10,
  currency: 'EUR',
}));
const stakes = [{ stake: 'NL50', site: 'Winamax', game: 'No Ante', hands: 300, won: 8, won_bb: 80, currency: 'EUR' }];

function answer(call: ApiCall) {
  const route = routeOf(call.path);
  if (route === '/api/stats/hud/scale') return { json: { blue: 0.2, red: 0.4 } };
  if (route === '/api/hand-stats/chart') return { json: points };
  if (route === '/api/hand-stats/results') return { json: /group_by=session/.test(call.path) ? [] : stakes };
  if (route === '/api/hand-stats/hands') return { json: { hands: [], has_more: false } };
  return undefined;
}

const TARGET = {
  name: 'p 1',
  label: 'Fish & Chips',
  site: 'winamax',
  size: '6MAX',
  stat: '12 hands',
  scale: { k: 4, n: 50, ref: 0.07 },
  results: true,
  postflop: { cbet_pct: [50, 1, 2] },
  variant: 'CASH_NLHE',
};

const against = (variant: string, name: string, site: string, size: string) =>
  `?variant=${variant}&min_players=2&min_stack=0&site=${site}&table_size=${size}&opponent=${name}&opponent_site=${site}`;

describe('the opponent window’s results', () => {
  it('asks the results routes for the hands against the opponent, and again for the next one', async () => {
    const opened = await openWithApi(
      suite.browser,
      `${suite.served.origin}/opponent.html`,
      suite.service.url,
      { label: 'opponent', answers: { opponent_target: { ok: TARGET } } },
      answer,
    );
    suite.opened = opened;
    const { page, apiCalls } = opened;
    const paths = () => apiCalls.map((c) => `${c.method} ${c.path}`).sort();

    await page.getByTestId('curve-opponent').waitFor();
    expect(await page.getByTestId('curve-opponent').textContent()).toBe('Fish & Chips');
    const first = against('CASH_NLHE', 'p%201', 'winamax', '6MAX');
    await expect
      .poll(paths)
      .toEqual(
        [
          `GET /api/hand-stats/chart${first}`,
          `GET /api/hand-stats/results${first}&group_by=session`,
          `GET /api/hand-stats/results${first}&group_by=stack`,
          `GET /api/hand-stats/results${first}&group_by=stake`,
          'GET /api/stats/hud/scale?ref=0.07&n=50',
        ].sort(),
      );
    await page.getByTestId('breakdown').waitFor();
    expect(await page.getByRole('button', { name: 'Breakdown' }).textContent()).toContain('Stakes');

    // A row's hands are the row's own, as on the Database page.
    apiCalls.length = 0;
    // The row's hands button shows while the pointer is over the row.
    await page.getByTestId('tree-row').first().hover();
    await page.getByRole('button', { name: 'View hands for Summary' }).click();
    await expect.poll(paths).toEqual(['GET /api/hand-stats/hands?variant=CASH_NLHE&site=winamax&table_size=6MAX&sort=recent&offset=0']);
    await page.keyboard.press('Escape');

    // The window is reused: the next statistic clicked brings its own opponent, here a tournament one.
    apiCalls.length = 0;
    await emitEvent(page, 'opponent', { name: 'Bob/2', label: '', site: 'pokerstars', size: 'HU,3MAX', stat: '3 hands', results: true, variant: 'MTT_NLHE' });
    const next = against('MTT_NLHE', 'Bob%2F2', 'pokerstars', 'HU%2C3MAX');
    await expect
      .poll(paths)
      .toEqual([`GET /api/hand-stats/chart${next}`, `GET /api/hand-stats/results${next}&group_by=stack`, `GET /api/hand-stats/results${next}&group_by=stake`]);
    await expect.poll(() => page.getByTestId('curve-opponent').textContent()).toBe('Bob/2');
    expect(opened.problems).toEqual([]);
  });
});
