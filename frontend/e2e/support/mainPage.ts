import type { Browser, Page } from 'playwright-core';
import type { FakeAnswer, FakeScript } from '../../src/lib/testing/fakeBridge';
import { newPageWithFakeBridge, type OpenedPage } from './browser';
import { routeHostedService } from './hostedService';

export const PLAYER = { email: 'player@example.org', password: 'correct-horse' };

export const STATUS = {
  api: 'https://api.example',
  signed_in: true,
  folders: [
    { room: 'Winamax', account: 'acc1', path: '/h/w1', custom: false },
    { room: 'Winamax', account: 'acc2', path: '/h/w2', custom: false },
    { room: 'my hands', account: '', path: '/home/p/my hands', custom: true },
  ],
  synced_ago_s: 120,
  busy: false,
  error: null,
  marks_today: 3,
  marks_pending: 2,
  uploads: 0,
  rooms_without_folder: [],
};

export function mainScript(answers: Record<string, FakeAnswer | FakeAnswer[]> = {}): FakeScript {
  const ok = (value: unknown): FakeAnswer => ({ ok: value });
  return {
    answers: {
      'plugin:app|version': ok('0.1.3'),
      'plugin:deep-link|get_current': ok(null),
      'plugin:window|is_maximized': ok(false),
      'plugin:window|minimize': ok(null),
      'plugin:window|toggle_maximize': ok(null),
      'plugin:window|close': ok(null),
      'plugin:window|start_dragging': ok(null),
      'plugin:window|start_resize_dragging': ok(null),
      'plugin:opener|open_url': ok(null),
      site: ok('https://api.example'),
      status: ok(STATUS),
      set_session: ok(null),
      set_hud: ok(null),
      hud_layout: ok(null),
      hud_defs: ok(null),
      tables_grid: ok({ screens: [], tables: [], grid: {} }),
      set_hotkeys: ok([]),
      update_pending: ok(null),
      api_fetch: ok({ status: 200, content_type: 'application/json', body: '[]' }),
      ...answers,
    },
  };
}

export async function openMainPage(
  browser: Browser,
  origin: string,
  standIn: string,
  script: FakeScript = mainScript(),
  viewport = { width: 1280, height: 860 },
): Promise<OpenedPage> {
  const opened = await newPageWithFakeBridge(browser, script, viewport);
  await routeHostedService(opened.context, standIn);
  await opened.page.goto(`${origin}/track.html`);
  return opened;
}

export async function signInByPassword(page: Page, email = PLAYER.email, password = PLAYER.password): Promise<void> {
  await page.locator('#login-email').fill(email);
  await page.locator('#login-password').fill(password);
  await page.locator('#login-submit').click();
}
