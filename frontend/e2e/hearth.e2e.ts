// The Hearth page and the footer's today figure in Chromium, against the hosted-service stand-in
// (the player's goals) and a loopback web service (the sessions).
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { fakeCalls } from './support/browser';
import { mainScript, PLAYER, signInByPassword } from './support/mainPage';
import { openWithLoopbackService, startLoopbackWebService, type LoopbackWebService } from './support/loopbackWebService';
import { useSignInSuite } from './support/suite';

const suite = useSignInSuite();
let service: LoopbackWebService;
const RESULTS = '/api/hand-stats/results?variant=NLHE&min_players=2&min_stack=0&site=&table_size=&group_by=session';

beforeEach(async () => {
  service = await startLoopbackWebService(() => ({ json: [] }));
});
afterEach(async () => {
  await service.close();
});

const now = () => Math.floor(Date.now() / 1000);

describe('Hearth in the browser', () => {
  it('shows today against the stored goal in the footer and on the page, from the sessions served, with money, counts and unset dates as a player reads them', async () => {
    const userId = suite.service.userId(PLAYER.email)!;
    // Every day active, so that today's count makes a streak whatever day the test runs.
    const everyDay = [true, true, true, true, true, true, true];
    suite.service.tables.hearthlog_settings.push({
      user_id: userId,
      payload: { daily_goal_hands: 3000, weekly_goal_hands: 'many', hearth_schedule: everyDay },
    });
    // Two sessions of today (rows of one session add up), half an hour apart, the first an hour ago
    // or, just after midnight, at midnight: an hour ago would be yesterday then.
    const midnight = new Date();
    midnight.setHours(0, 0, 0, 0);
    const start = Math.max(now() - 3600, Math.floor(midnight.getTime() / 1000) + 1);
    let today = [
      { session_start: start, session_end: start + 1200, hands: 1000, live: false },
      { session_start: start, session_end: start + 1200, hands: 200 },
      { session_start: start + 1800, session_end: start + 2400, hands: 34 },
    ];
    service.setHandler((request) => (request.path.startsWith('/api/hand-stats/results') ? { json: today } : { json: {} }));
    suite.opened = await openWithLoopbackService(
      suite.browser,
      `${suite.served.origin}/track.html`,
      suite.service.url,
      service,
      mainScript({ notify: { ok: null } }),
    );
    const { page } = suite.opened;
    await signInByPassword(page);
    await page.getByTestId('main-app').waitFor();
    await expect.poll(() => page.getByTestId('today').textContent()).toBe('Today 1,234 / 3,000');

    await page.getByRole('button', { name: 'Hearth', exact: true }).click();
    await expect.poll(() => page.getByTestId('today-hands').textContent()).toBe('1,234');
    expect(await page.getByText('/ 3,000', { exact: true }).count()).toBe(1);
    // Money in the locale's own order (en-US here), at the default 0.05 a hand.
    expect(await page.getByTestId('winnings-card').innerText()).toContain('Today: +$61.70');
    expect(await page.getByTestId('record-Longest streak').innerText()).toContain('–');
    expect(service.requests.map((r) => r.path)).toContain(`${RESULTS}&sessions=5000`);
    expect(service.requests.every((r) => r.authorization?.startsWith('Bearer ey'))).toBe(true);
    // The goals read back normalised are stored again.
    await expect.poll(() => (suite.service.tables.hearthlog_settings[0].payload as { weekly_goal_hands: unknown }).weekly_goal_hands).toBe(12500);

    // Today's count rising past the goal raises the notice once the frame sees it.
    today = [...today, { session_start: start + 2500, session_end: start + 3000, hands: 1800 }];
    await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
    await expect
      .poll(async () => (await fakeCalls(page)).filter((c) => c.name === 'notify').map((c) => (c.args as { body: string }).body))
      .toEqual(['Daily goal ✓ · 3,000 hands']);
    await expect.poll(() => page.getByTestId('today').textContent()).toBe('Today 3,034 / 3,000');
    // A count of one reads in the singular.
    await expect.poll(() => page.getByTestId('record-Longest streak').innerText()).toMatch(/^Longest streak\s+1 day\s/);
    expect(await page.getByTestId('streak').innerText()).toBe('1 day in a row');

    // The default challenge has no dates: its Start and End are empty fields showing their
    // placeholder, not today. A start typed and saved is stored; the end stays unset.
    await page.getByRole('button', { name: 'Settings' }).click();
    const row = page.getByTestId('challenge-row');
    for (const bound of ['Start', 'End']) {
      const field = row.getByRole('group', { name: bound });
      expect(await field.innerText()).toMatch(/^YYYY\W+MM\W+DD\b/);
      expect(await field.locator('xpath=..').locator('input').inputValue()).toBe('');
    }
    await row.getByRole('group', { name: 'Start' }).getByRole('spinbutton', { name: 'Year' }).click();
    await page.keyboard.type('20261201');
    await page.keyboard.press('Tab');
    await page.getByRole('button', { name: 'Save' }).click();
    const challenges = () => (suite.service.tables.hearthlog_settings[0].payload as { challenges: Array<Record<string, unknown>> }).challenges;
    await expect.poll(() => challenges()[0]?.startDate).toBe('2026-12-01');
    expect(challenges()[0]).not.toHaveProperty('endDate');
    await expect.poll(() => page.getByTestId('challenge').innerText()).toContain('1M Hands (12/1/2026 → …)');
    expect(suite.opened.problems).toEqual([]);
  });
});
