// The main window with the keyboard alone and at its smallest size, in Chromium: every control that
// Tab reaches on the login card and in the signed-in frame shows a focus ring, which a mouse click
// does not; at 720×480 every sidebar entry can be scrolled to and clicked.
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { openMainPage, signInByPassword } from './support/mainPage';
import { useSignInSuite } from './support/suite';

const suite = useSignInSuite();

interface Stop {
  /** The focused element in words: its name, id or text. */
  name: string;
  /** A field that takes typed text, which shows its own focused look. */
  text: boolean;
  /** The focused element (or, for a field hidden inside a control, the control) draws a ring. */
  ring: boolean;
}

/** The focused element, and whether it or the control holding it draws an outline or a shadow. */
const focusedStop = (page: Page): Promise<Stop | null> =>
  page.evaluate(() => {
    const focused = document.activeElement as HTMLElement | null;
    if (!focused || focused === document.body) return null;
    const marked = (e: Element) => {
      const style = getComputedStyle(e);
      const outline = style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0;
      return outline || style.boxShadow !== 'none';
    };
    // A checkbox drawn as a switch is an invisible field over the switch: the switch shows the ring.
    const hidden = focused instanceof HTMLInputElement && focused.type === 'checkbox';
    let ring = marked(focused);
    for (let e = focused.parentElement, up = 0; hidden && !ring && e && up < 3; e = e.parentElement, up++) ring = marked(e);
    const text = focused.matches('input:not([type=checkbox]), textarea');
    const name = focused.getAttribute('aria-label') ?? (focused.id || focused.textContent?.trim().slice(0, 30) || focused.tagName);
    return { name, text, ring };
  });

/** Presses Tab until the focus comes back to where it started or `most` stops have passed. */
async function tabStops(page: Page, most: number): Promise<Stop[]> {
  const stops: Stop[] = [];
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  for (let i = 0; i < most; i++) {
    await page.keyboard.press('Tab');
    const stop = await focusedStop(page);
    if (stop === null) continue;
    if (stops.length > 0 && stop.name === stops[0].name) break;
    stops.push(stop);
  }
  return stops;
}

const unmarked = (stops: Stop[]) => stops.filter((s) => !s.text && !s.ring).map((s) => s.name);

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
    }
    expect(suite.opened.problems).toEqual([]);
  }, 60_000);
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
