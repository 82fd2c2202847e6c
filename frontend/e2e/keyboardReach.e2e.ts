// The main window with the keys alone, in Chromium: the Account menu's entries, the HUD editor's
// chips, a hotkey field, the filter tokens' lists (their options next in Tab order, arrows among
// them, closed once the focus leaves) and the Date token after Escape.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { hotkeyRows, tablesView } from '../src/pages/tables/testing/fixtures';
import { fakeCalls } from './support/browser';
import { handRow } from './support/hands';
import { mainScript, PLAYER, signInByPassword } from './support/mainPage';
import { useSignInSuite } from './support/suite';
import { openWithApi, routeOf, type ApiCall } from './support/webService';

const suite = useSignInSuite();
const ok = (value: unknown) => ({ ok: value });

function answer(call: ApiCall) {
  const route = routeOf(call.path);
  if (route === '/api/stats/games') return { json: { games: [{ site: 'Winamax', hand_count: 1200 }] } };
  if (route === '/api/stats/hud/nodes') return { json: { nodes: { '': { R: 1 } }, stats: ['vpip', 'pfr', 'hands'] } };
  if (route === '/api/stats/hud/preview') return { json: { opponent: null } };
  if (route === '/api/hand-stats/hands') return { json: { hands: Array.from({ length: 30 }, (_, i) => handRow(i)), has_more: false, next: null } };
  return { json: [] };
}

async function signedIn(): Promise<Page> {
  const script = mainScript({
    tables_view: ok(tablesView({ cells: { 'DP-1': 4 }, auto: true, pop: true, hover: false }, [])),
    hotkeys: ok(hotkeyRows()),
    set_hotkeys: ok(hotkeyRows({ fold: 'Ctrl+Alt+KeyU' })),
    hotkeys_pause: ok(null),
  });
  suite.opened = await openWithApi(suite.browser, `${suite.served.origin}/track.html`, suite.service.url, script, answer);
  const { page } = suite.opened;
  await signInByPassword(page);
  await page.getByTestId('main-app').waitFor();
  return page;
}

/** Whether the focused element matches the selector. */
const focusedIs = (page: Page, selector: string) => page.evaluate((s) => document.activeElement?.matches(s) ?? false, selector);
/** The focused element's name: its label or its text. */
const focusedName = (page: Page) =>
  page.evaluate(() => {
    const e = document.activeElement as HTMLElement | null;
    return e === null || e === document.body ? '' : (e.getAttribute('aria-label') ?? e.textContent?.trim() ?? '');
  });

/** Presses `key` until the focus is on what the selector matches; how many presses it took, or null. */
async function pressTo(page: Page, key: string, selector: string, most: number): Promise<number | null> {
  for (let n = 1; n <= most; n++) {
    await page.keyboard.press(key);
    if (await focusedIs(page, selector)) return n;
  }
  return null;
}

const callsOf = async (page: Page, name: string) => (await fakeCalls(page)).filter((c) => c.name === name);
const dateList = (page: Page) => page.locator('[data-token-list="lf_date"]');

describe('the main window with the keys alone', () => {
  it('opens the Account menu and logs out with Enter and the arrows', async () => {
    const page = await signedIn();
    await page.getByTestId('filter-bar').waitFor();
    expect(await pressTo(page, 'Tab', '[aria-label="Account"]', 60)).not.toBeNull();
    await page.keyboard.press('Enter');
    // The menu opens on its first entry; the arrows go on from there, back and forth.
    await expect.poll(() => focusedName(page)).toBe('Account and billing');
    await page.keyboard.press('ArrowDown');
    expect(await focusedName(page)).toBe('Log out');
    await page.keyboard.press('ArrowUp');
    expect(await focusedName(page)).toBe('Account and billing');
    await page.keyboard.press('ArrowDown');
    await expect.poll(() => focusedName(page)).toBe('Log out');
    await page.keyboard.press('Enter');
    await page.locator('#login-submit').waitFor();
    expect(suite.opened!.problems).toEqual([]);
  });

  it("selects a HUD chip with Enter, shows its inspector, and deletes it with Delete, the focus going on to the row's next chip", async () => {
    suite.service.tables.user_viewer_prefs.push({
      user_id: suite.service.userId(PLAYER.email),
      key: 'track_huds',
      payload: [{ id: 'default', name: 'Default', format: '', card_game: '', table_size: '', stats: [], rows: [['vpip', 'pfr'], ['hands']] }],
      updated_at: '2026-01-01T00:00:00Z',
    });
    const page = await signedIn();
    await page.getByRole('button', { name: 'HUD', exact: true }).click();
    await page.getByTestId('panel-rows').waitFor();
    expect(await pressTo(page, 'Tab', '[data-chip="vpip"]', 40)).not.toBeNull();
    await page.keyboard.press('Enter');
    await expect.poll(() => page.locator('[data-chip="vpip"]').getAttribute('aria-pressed')).toBe('true');
    await page.getByTestId('inspector').waitFor();
    await page.keyboard.press('Delete');
    await expect.poll(() => page.locator('[data-chip="vpip"]').count()).toBe(0);
    await expect.poll(() => focusedIs(page, '[data-chip="pfr"]')).toBe(true);
    // Backspace goes the same way, the chip focused only, not selected.
    await page.keyboard.press('Backspace');
    await expect.poll(() => page.locator('[data-chip]').evaluateAll((chips) => chips.map((c) => (c as HTMLElement).dataset.chip))).toEqual(['hands']);
    expect(await focusedName(page)).not.toBe('');
    const saved = (await callsOf(page, 'hud_defs')).at(-1)?.args as { huds: Array<{ rows: string[][] }> };
    expect(saved.huds.at(-1)!.rows).toEqual([['hands']]);
    expect(suite.opened!.problems).toEqual([]);
  });

  it('rebinds a hotkey: Enter on its field starts listening and the next press is the key', async () => {
    const page = await signedIn();
    await page.getByRole('button', { name: 'Tables', exact: true }).click();
    await page.getByTestId('hotkey-row').first().waitFor();
    const field = '[data-testid=hotkey-row][data-action=fold] input[aria-label=Hotkey]';
    expect(await pressTo(page, 'Tab', field, 60)).not.toBeNull();
    await page.keyboard.press('Enter');
    await expect.poll(async () => (await callsOf(page, 'hotkeys_pause')).map((c) => c.args)).toEqual([{ on: true }]);
    await page.keyboard.press('Control+Alt+KeyU');
    const keys = Object.fromEntries(hotkeyRows({ fold: 'Ctrl+Alt+KeyU' }).map((r) => [r.action, r.key]));
    await expect.poll(async () => (await callsOf(page, 'set_hotkeys')).map((c) => c.args)).toEqual([{ keys }]);
    expect(await page.locator(field).inputValue()).toBe('Ctrl+Alt+U');
    // The field keeps the focus, and Space starts it again.
    expect(await focusedIs(page, field)).toBe(true);
    await page.keyboard.press('Space');
    await expect.poll(async () => (await callsOf(page, 'hotkeys_pause')).map((c) => c.args)).toEqual([{ on: true }, { on: false }, { on: true }]);
    await page.keyboard.press('Escape');
    expect(suite.opened!.problems).toEqual([]);
  });

  it("reaches the Date list's options right after its token, by Tab or by the arrows, and closes it once the focus leaves", async () => {
    const page = await signedIn();
    await page.getByTestId('filter-bar').waitFor();
    expect(await pressTo(page, 'Tab', '[data-token="lf_date"]', 60)).not.toBeNull();
    await dateList(page).waitFor();
    // Every label of the list shows whole ("How many" was cut short in its narrow field).
    const cut = await dateList(page)
      .locator('label')
      .evaluateAll((labels) => labels.filter((l) => l.scrollWidth > l.clientWidth + 0.5).map((l) => l.textContent));
    expect(cut).toEqual([]);
    expect(await dateList(page).locator('label').allTextContents()).toEqual(expect.arrayContaining(['How many', 'Unit', 'From', 'To']));
    // Drawn inside the title bar, the list takes a press on its ground as its own: the window stays.
    const box = (await dateList(page).boundingBox())!;
    await page.mouse.click(box.x + box.width - 12, box.y + 12);
    expect(await dateList(page).count()).toBe(1);
    expect(await callsOf(page, 'plugin:window|start_dragging')).toEqual([]);
    const today = '[data-token-list="lf_date"] [data-option="Today"]';
    expect(await pressTo(page, 'Tab', today, 3)).not.toBeNull();
    // The arrows move among the options, down from the token and back up to it.
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    expect(await focusedIs(page, '[data-token="lf_date"]')).toBe(true);
    expect(await pressTo(page, 'ArrowDown', today, 2)).toBe(2);
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    expect(await focusedIs(page, '[data-token="lf_date"]')).toBe(true);
    expect(await dateList(page).count()).toBe(1);

    // Tab on through the list and out of it: the list closes behind the focus.
    const outside = ':not([data-token="lf_date"]):not([data-token-list="lf_date"] *)';
    expect(await pressTo(page, 'Tab', outside, 30)).not.toBeNull();
    await expect.poll(() => dateList(page).count()).toBe(0);
    expect(await focusedName(page)).not.toBe('');

    // A preset chosen by Enter closes the list and leaves the focus on the token.
    expect(await pressTo(page, 'Shift+Tab', '[data-token="lf_date"]', 30)).not.toBeNull();
    await dateList(page).waitFor();
    expect(await pressTo(page, 'ArrowDown', today, 2)).toBe(2);
    await page.keyboard.press('Enter');
    await expect.poll(() => page.locator('[data-token="lf_date"]').innerText()).toBe('Today');
    await expect.poll(() => dateList(page).count()).toBe(0);
    expect(await focusedIs(page, '[data-token="lf_date"]')).toBe(true);

    // Escape from a field of the list closes it, the focus back on the token; Enter opens it again.
    await page.keyboard.press('Enter');
    await dateList(page).waitFor();
    const inFrom = '[data-token-list="lf_date"] :is(.MuiInputBase-root, .MuiPickersInputBase-root):has(input[name="range-from"]) *';
    expect(await pressTo(page, 'Tab', inFrom, 30)).not.toBeNull();
    await page.keyboard.press('Escape');
    await expect.poll(() => dateList(page).count()).toBe(0);
    expect(await focusedIs(page, '[data-token="lf_date"]')).toBe(true);
    expect(suite.opened!.problems).toEqual([]);
  });

  it("keeps the Date list open and the focus in it on Enter on a date field's calendar button", async () => {
    const page = await signedIn();
    await page.getByTestId('filter-bar').waitFor();
    expect(await pressTo(page, 'Tab', '[data-token="lf_date"]', 60)).not.toBeNull();
    expect(await pressTo(page, 'Tab', '[data-token-list="lf_date"] [aria-label^="Choose date"]', 30)).not.toBeNull();
    await page.keyboard.press('Enter');
    await page.getByRole('dialog').or(page.locator('[role=grid]')).first().waitFor();
    expect(await dateList(page).count()).toBe(1);
    expect(await page.evaluate(() => document.activeElement !== document.body)).toBe(true);
    expect(suite.opened!.problems).toEqual([]);
  });

  it.each(['lf_date', 'lf_site'])('closes the %s list on Escape, and one click opens it again', async (token) => {
    const page = await signedIn();
    await page.getByTestId('filter-bar').waitFor();
    const list = page.locator(`[data-token-list="${token}"]`);
    await page.locator(`[data-token="${token}"]`).hover();
    await list.waitFor();
    await page.keyboard.press('Escape');
    await expect.poll(() => list.count()).toBe(0);
    // The press focuses the token on the way: the click alone toggles the list, once.
    await page.locator(`[data-token="${token}"]`).click();
    await list.waitFor();
    expect(await page.locator(`[data-token="${token}"]`).getAttribute('aria-expanded')).toBe('true');
    expect(await list.count()).toBe(1);
    expect(suite.opened!.problems).toEqual([]);
  });

  it("reaches the column chooser's boxes right after its gear, before the rows, moves among them by the arrows and closes once the focus leaves", async () => {
    const page = await signedIn();
    await page.getByRole('button', { name: 'Hands', exact: true }).click();
    await page.locator('[data-hand]').first().waitFor();
    const gear = '[aria-label="Column visibility settings"]';
    expect(await pressTo(page, 'Tab', gear, 60)).not.toBeNull();
    await page.keyboard.press('Enter');
    const chooser = page.getByTestId('column-chooser');
    await chooser.waitFor();
    const choices = await chooser.locator('[data-column-choice]').evaluateAll((all) => all.map((e) => (e as HTMLElement).dataset.columnChoice!));
    expect(await pressTo(page, 'Tab', `[data-column-choice="${choices[0]}"]`, 1)).toBe(1);
    await page.keyboard.press('ArrowDown');
    expect(await focusedIs(page, `[data-column-choice="${choices[1]}"]`)).toBe(true);
    await page.keyboard.press('End');
    expect(await focusedIs(page, `[data-column-choice="${choices.at(-1)}"]`)).toBe(true);
    // Space ticks a box as a click does, and the panel stays.
    await page.keyboard.press('Space');
    await expect.poll(() => chooser.locator(`[data-column-choice="${choices.at(-1)}"] input`).isChecked()).toBe(false);
    await page.keyboard.press('Tab');
    await expect.poll(() => chooser.count()).toBe(0);
    expect(await focusedName(page)).not.toBe('');
    expect(suite.opened!.problems).toEqual([]);
  });

  it('goes round the import dialog by Tab from control to control, each with its ring', async () => {
    const page = await signedIn();
    await page.getByTestId('filter-bar').waitFor();
    expect(await pressTo(page, 'Tab', '[aria-label="Import hands"]', 60)).not.toBeNull();
    await page.keyboard.press('Enter');
    await page.getByRole('dialog').waitFor();
    const stops: string[] = [];
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press('Tab');
      stops.push(
        await page.evaluate(() => {
          const e = document.activeElement as HTMLElement | null;
          const ring = e !== null && getComputedStyle(e).outlineStyle !== 'none' && e.getBoundingClientRect().width > 0;
          return `${e?.dataset.testid ?? e?.tagName ?? ''}${ring ? '' : ' (no ring)'}`;
        }),
      );
    }
    expect(stops).toEqual(['import-pick', 'import-pick', 'import-pick', 'import-pick']);
    await page.keyboard.press('Escape');
    await expect.poll(() => page.getByRole('dialog').count()).toBe(0);
    expect(await focusedIs(page, '[aria-label="Import hands"]')).toBe(true);
    expect(suite.opened!.problems).toEqual([]);
  });
});
