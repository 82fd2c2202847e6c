// The main window with the keyboard alone and at its smallest size, in Chromium: every control that
// Tab reaches on the login card, in the signed-in frame and on the pages shows a focus ring, whole,
// which a mouse click does not; at 720×480 every sidebar entry can be scrolled to and clicked.
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { hotkeyRows, tablesView } from '../src/pages/tables/testing/fixtures';
import { handRow } from './support/hands';
import { mainScript, openMainPage, signInByPassword } from './support/mainPage';
import { risingCurve } from './support/results';
import { useSignInSuite } from './support/suite';
import { openWithApi, routeOf, type ApiAnswer, type ApiCall } from './support/webService';

const suite = useSignInSuite();

interface Stop {
  /** The focused element in words: its name, id or text. */
  name: string;
  /** Tells the focused element apart from the others, whatever its name. */
  key: number;
  /**
   * The focus shows: the focused element draws a ring and can be seen, or, when it draws none or
   * cannot be seen (a field hidden inside a switch, a chart's see-through keyboard layer), a box
   * around it does; a text field shows its own focused look (an outline, a shadow or a thicker
   * border).
   */
  ring: boolean;
  /** Part of the ring is cut away by a box that hides what overflows it. */
  cut: boolean;
}

/** The focused element, and whether it or the control holding it shows the focus. */
const focusedStop = (page: Page): Promise<Stop | null> =>
  page.evaluate(() => {
    const focused = document.activeElement as HTMLElement | null;
    if (!focused || focused === document.body) return null;
    const w = window as unknown as { __stops?: WeakMap<Element, number>; __stopCount?: number };
    const keys = (w.__stops ??= new WeakMap());
    if (!keys.has(focused)) keys.set(focused, (w.__stopCount = (w.__stopCount ?? 0) + 1));
    const outlined = (e: Element) => {
      const style = getComputedStyle(e);
      return style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0;
    };
    const marked = (e: Element) => outlined(e) || getComputedStyle(e).boxShadow !== 'none';
    const seen = (e: Element) => e.checkVisibility({ opacityProperty: true, visibilityProperty: true });
    // A field: typed text, a part of a date field, or a choice drawn as a field.
    const text = focused.matches('input:not([type=checkbox], [type=radio]), textarea, [contenteditable=true], .MuiInputBase-input');
    let ring = false;
    let drawer: Element | null = null;
    if (text) {
      const field = focused.closest('.MuiInputBase-root, .MuiPickersInputBase-root') ?? focused;
      const border = field.querySelector(':scope > fieldset');
      ring = marked(focused) || marked(field) || (border !== null && parseFloat(getComputedStyle(border).borderTopWidth) >= 2);
    } else {
      for (let e: Element | null = focused, up = 0; !drawer && e && up < 4; e = e.parentElement, up++) if (outlined(e) && seen(e)) drawer = e;
      if (!drawer && seen(focused) && marked(focused)) ring = true;
    }
    let cut = false;
    if (drawer) {
      ring = true;
      const style = getComputedStyle(drawer);
      const reach = parseFloat(style.outlineOffset) + parseFloat(style.outlineWidth);
      const box = drawer.getBoundingClientRect();
      for (let e = drawer.parentElement; e && e !== document.documentElement; e = e.parentElement) {
        const { overflowX, overflowY } = getComputedStyle(e);
        if (overflowX === 'visible' && overflowY === 'visible') continue;
        const clip = e.getBoundingClientRect();
        if (
          box.left - reach < clip.left - 0.5 ||
          box.right + reach > clip.right + 0.5 ||
          box.top - reach < clip.top - 0.5 ||
          box.bottom + reach > clip.bottom + 0.5
        )
          cut = true;
      }
    }
    const name = focused.getAttribute('aria-label') ?? (focused.id || focused.textContent?.trim().slice(0, 30) || focused.tagName);
    return { name, key: keys.get(focused)!, ring, cut };
  });

/** Presses Tab until the focus comes back to where it started or `most` stops have passed. */
async function tabStops(page: Page, most: number): Promise<Stop[]> {
  const stops: Stop[] = [];
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  for (let i = 0; i < most; i++) {
    await page.keyboard.press('Tab');
    const stop = await focusedStop(page);
    if (stop === null) continue;
    // A date field takes several presses, one per part.
    if (stops.length > 1 && stop.key === stops[0].key && stops.at(-1)!.key !== stop.key) break;
    stops.push(stop);
  }
  return stops;
}

const unmarked = (stops: Stop[]) => stops.filter((s) => !s.ring).map((s) => s.name);

/** Clicks with the mouse, then tells whether the control it focused shows a ring. */
async function ringAfterClick(page: Page, control: Locator): Promise<Stop | null> {
  await control.click();
  return focusedStop(page);
}

describe('keyboard focus', () => {
  it('shows a ring on every control that Tab reaches, on the login card and in the frame, and none after a click', async () => {
    suite.opened = await openMainPage(suite.browser, suite.served.origin, suite.service.url);
    const { page } = suite.opened;
    await page.locator('#login-submit').waitFor();

    const card = await tabStops(page, 20);
    expect(card.map((s) => s.name)).toEqual(
      expect.arrayContaining(['Minimize', 'Maximize', 'Close', 'oauth-card-google', 'oauth-card-facebook', 'login-submit']),
    );
    expect(unmarked(card)).toEqual([]);
    // The fields have their own look while focused.
    await page.locator('#login-email').focus();
    expect((await focusedStop(page))?.ring).toBe(true);

    await signInByPassword(page);
    await page.getByTestId('filter-bar').waitFor();
    const frame = await tabStops(page, 80);
    expect(frame.map((s) => s.name)).toEqual(
      expect.arrayContaining([
        'Minimize',
        'Maximize',
        'Close',
        'Database',
        'Hands',
        'Feedback',
        'Auto import',
        'Import hands',
        'Account',
        'Collapse sidebar',
        'HUD',
        'Sync now',
        'Marked hands (F9)',
      ]),
    );
    // The filter bar's tokens are named by caption and value.
    expect(frame.filter((s) => s.name.startsWith('Format:')).length).toBe(1);
    expect(unmarked(frame)).toEqual([]);
    await page.keyboard.press('Escape');

    // A click focuses without a ring.
    for (const control of [
      page.getByRole('button', { name: 'Hands', exact: true }),
      page.getByRole('button', { name: 'Sync now' }),
      page.getByRole('button', { name: 'Maximize' }),
      page.getByRole('button', { name: /^Format:/ }),
    ]) {
      const stop = await ringAfterClick(page, control);
      expect(stop?.ring, stop?.name).toBe(false);
      // The page that the sidebar entry opens draws its own title bar, with new window buttons,
      // once its code is in: a click on the buttons drawn meanwhile would lose its focus.
      await page.getByTestId('hands-card').waitFor();
    }
    expect(suite.opened.problems).toEqual([]);
  }, 60_000);
});

const ok = (value: unknown) => ({ ok: value });
const now = Math.floor(Date.now() / 1000);
/** Enough data for every control of the pages to be drawn: a curve, breakdown rows, hands, a session. */
function pagesData(call: ApiCall): ApiAnswer | undefined {
  const route = routeOf(call.path);
  if (route === '/api/hand-stats/chart') {
    return { json: risingCurve(20) };
  }
  if (route === '/api/hand-stats/results') {
    if (/group_by=session/.test(call.path)) return { json: [{ session_start: now - 3600, session_end: now - 600, hands: 300 }] };
    return {
      json: ['NL2', 'NL10'].map((stake) => ({
        stake,
        site: 'Winamax',
        game: 'No Ante',
        hands: 1200,
        vpip: 24,
        pfr: 19,
        won: 30,
        won_bb: 600,
        won_ev: 28,
        won_ev_bb: 560,
        currency: 'EUR',
      })),
    };
  }
  if (route === '/api/feedback') return { json: { items: [] } };
  if (route === '/api/stats/games') return { json: { games: [{ site: 'Winamax', hand_count: 1200 }] } };
  if (route === '/api/hand-stats/hands') return { json: { hands: Array.from({ length: 3 }, (_, i) => handRow(i)), has_more: false, next: null } };
  return undefined;
}

describe('keyboard focus on the pages', () => {
  it('shows a ring, whole, on every control that Tab reaches on the Database, Hands, Tables, Hearth and Feedback pages', async () => {
    const script = mainScript({
      tables_view: ok(tablesView({ cells: { 'DP-1': 4 }, auto: true, pop: true, hover: false }, [])),
      hotkeys: ok(hotkeyRows()),
      hotkeys_pause: ok(null),
    });
    suite.opened = await openWithApi(suite.browser, `${suite.served.origin}/track.html`, suite.service.url, script, pagesData);
    const { page } = suite.opened;
    await signInByPassword(page);
    await page.getByTestId('main-app').waitFor();
    const sidebar = page.getByTestId('sidebar');
    const seen: Record<string, { names: string[]; unmarked: string[]; cut: string[] }> = {};
    const look = async (where: string, most: number) => {
      const stops = await tabStops(page, most);
      await page.keyboard.press('Escape');
      seen[where] = {
        names: stops.map((s) => s.name),
        unmarked: unmarked(stops),
        cut: stops.filter((s) => s.cut).map((s) => s.name),
      };
    };

    await page.locator('[aria-label="View hands for Summary"]').waitFor({ state: 'attached' });
    await page.getByTestId('results-curve').locator('[role=none][tabindex="0"]').first().waitFor({ state: 'attached' });
    await look('Database', 90);
    await sidebar.getByRole('button', { name: 'Hands', exact: true }).click();
    await page.locator('[data-hand]').first().waitFor();
    await look('Hands', 80);
    await sidebar.getByRole('button', { name: 'Tables', exact: true }).click();
    await page.getByTestId('hotkey-row').first().waitFor();
    await look('Tables', 90);
    await sidebar.getByRole('button', { name: 'Hearth', exact: true }).click();
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Add a challenge' }).click();
    await look('Hearth settings', 80);
    await sidebar.getByRole('button', { name: 'Feedback', exact: true }).click();
    await page.getByTestId('page-feedback').waitFor();
    await look('Feedback', 40);

    // The breakdown's per-row hands button, the curve's keyboard layer, the switches and the key fields are among them.
    expect.soft(seen.Database.names).toEqual(expect.arrayContaining(['View hands for Summary', 'View hands for Micro']));
    expect.soft(seen.Tables.names.filter((n) => n === 'Hotkey').length).toBeGreaterThan(0);
    for (const where of Object.keys(seen)) {
      expect.soft(seen[where].unmarked, `${where}: no focus shown`).toEqual([]);
      expect.soft(seen[where].cut, `${where}: ring cut`).toEqual([]);
    }
    expect(suite.opened.problems).toEqual([]);
  }, 90_000);
});

describe('the sidebar at the smallest window', () => {
  /**
   * Scrolls the sidebar with the mouse wheel until the control stands whole inside it, and tells
   * whether the control is then the one under its own middle.
   */
  async function wheelTo(page: Page, control: Locator): Promise<boolean> {
    const sidebar = page.getByTestId('sidebar');
    const area = (await sidebar.boundingBox())!;
    await page.mouse.move(area.x + area.width / 2, area.y + area.height / 2);
    for (let step = 0; step < 20; step++) {
      const at = (await control.boundingBox())!;
      if (at.y < area.y) await page.mouse.wheel(0, -60);
      else if (at.y + at.height > area.y + area.height) await page.mouse.wheel(0, 60);
      else break;
      // The wheel scrolls a moment later; a box that cannot scroll stays where it was.
      const moved = await expect
        .poll(async () => (await control.boundingBox())!.y !== at.y, { timeout: 2_000 })
        .toBe(true)
        .then(
          () => true,
          () => false,
        );
      if (!moved) break;
    }
    return control.evaluate((e) => {
      const box = e.getBoundingClientRect();
      const x = box.left + box.width / 2;
      const y = box.top + box.height / 2;
      const inside = box.top >= 0 && box.bottom <= window.innerHeight;
      const hit = document.elementFromPoint(x, y);
      return inside && hit !== null && e.contains(hit);
    });
  }

  it.each([false, true])(
    'lets every entry be scrolled to and clicked at 720×480 (expanded: %s)',
    async (expand) => {
      suite.opened = await openMainPage(suite.browser, suite.served.origin, suite.service.url, undefined, { width: 720, height: 480 });
      const { page } = suite.opened;
      await signInByPassword(page);
      await page.getByTestId('main-app').waitFor();
      const sidebar = page.getByTestId('sidebar');
      const toggle = sidebar.getByRole('button', { name: /(Expand|Collapse) sidebar/ });
      if (expand) {
        expect(await wheelTo(page, toggle)).toBe(true);
        await page.mouse.click(...(await middle(toggle)));
        await expect.poll(() => sidebar.getAttribute('data-expanded')).toBe('true');
      }

      const names = ['Database', 'Hands', 'Tables', 'HUD', 'Hearth', 'Feedback', 'Auto import', 'Import hands', 'Account'];
      const reached: Record<string, boolean> = {};
      for (const name of [...names, ...names.slice().reverse()]) {
        reached[name] = (reached[name] ?? true) && (await wheelTo(page, sidebar.getByRole('button', { name, exact: true })));
      }
      reached.toggle = await wheelTo(page, toggle);
      expect(reached).toEqual(Object.fromEntries([...names, 'toggle'].map((n) => [n, true])));

      // The account entry opens its menu with the mouse, and "Log out" shows whole in the window.
      const account = sidebar.getByRole('button', { name: 'Account', exact: true });
      await wheelTo(page, account);
      await page.mouse.click(...(await middle(account)));
      const logOut = page.getByRole('menuitem', { name: 'Log out' });
      await logOut.waitFor();
      const box = (await logOut.boundingBox())!;
      expect(box.y >= 0 && box.y + box.height <= 480).toBe(true);
      expect(suite.opened.problems).toEqual([]);
    },
    60_000,
  );
});

async function middle(control: Locator): Promise<[number, number]> {
  const box = (await control.boundingBox())!;
  return [box.x + box.width / 2, box.y + box.height / 2];
}
