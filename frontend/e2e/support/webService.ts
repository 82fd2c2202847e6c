// The web service as the pages reach it through the fake bridge: api_fetch answered by method and
// path from the test's own function (run in Node), every call recorded.
import type { Browser, BrowserContext, BrowserContextOptions } from 'playwright-core';
import type { FakeScript } from '../../src/lib/testing/fakeBridge';
import { newPageWithFakeBridge, type OpenedPage } from './browser';
import { routeHostedService } from './hostedService';

export interface ApiCall {
  method: string;
  path: string;
  body: string | null;
  token: string | null;
}

// `until`: the answer is held until the test lets it go, so that a state the page shows while it
// waits is there to be seen however slow the machine is.
export type ApiAnswer =
  | { status?: number; json?: unknown; text?: string; delayMs?: number; until?: Promise<unknown>; contentType?: string }
  | { refuse: string; delayMs?: number }
  | { hang: true };

export type ApiHandler = (call: ApiCall) => ApiAnswer | undefined;

/** Besides: the browser context's own settings (its time zone), and a clock the test moves on. */
export interface OpenOptions {
  context?: BrowserContextOptions;
  /** The page's timers and dates run on Playwright's clock from the start, so the test can skip a wait. */
  clock?: boolean;
}

export interface ApiPage extends OpenedPage {
  apiCalls: ApiCall[];
  setHandler: (handler: ApiHandler) => void;
}

const wait = (ms: number) => new Promise((done) => setTimeout(done, ms));

export async function openWithApi(
  browser: Browser,
  url: string,
  standIn: string,
  script: FakeScript,
  handler: ApiHandler,
  viewport = { width: 1280, height: 860 },
  storageState?: Awaited<ReturnType<BrowserContext['storageState']>>,
  options: OpenOptions = {},
): Promise<ApiPage> {
  const opened = await newPageWithFakeBridge(browser, script, viewport, storageState, options.context);
  if (options.clock) await opened.context.clock.install();
  await routeHostedService(opened.context, standIn);
  const apiCalls: ApiCall[] = [];
  let current = handler;
  await opened.page.exposeFunction('__apiRoute', async (args: ApiCall) => {
    const call = { method: args.method, path: args.path, body: args.body ?? null, token: args.token ?? null };
    apiCalls.push(call);
    const answer = current(call) ?? { status: 404, json: { detail: 'Not Found' } };
    if ('delayMs' in answer && answer.delayMs) await wait(answer.delayMs);
    if ('until' in answer) await answer.until;
    if ('hang' in answer) return { hang: true };
    if ('refuse' in answer) return { refuse: answer.refuse };
    const body = answer.text ?? (answer.json === undefined ? '' : JSON.stringify(answer.json));
    return { status: answer.status ?? 200, content_type: answer.contentType ?? 'application/json', body };
  });
  await opened.page.addInitScript(() => {
    type Route = (args: unknown) => Promise<{ hang?: true; refuse?: string }>;
    const w = window as unknown as { __apiRoute: Route; __SELVANITE_FAKE__: { handle(name: string, fn: (args: unknown) => unknown): void } };
    w.__SELVANITE_FAKE__.handle('api_fetch', (args) =>
      w.__apiRoute(args).then((answer) => {
        if (answer.hang) return new Promise(() => undefined);
        if (answer.refuse !== undefined) throw answer.refuse;
        return answer;
      }),
    );
  });
  await opened.page.goto(url);
  return { ...opened, apiCalls, setHandler: (next) => (current = next) };
}

/** The query of a recorded path, decoded. */
export function queryOf(path: string): Record<string, string> {
  const at = path.indexOf('?');
  return Object.fromEntries(new URLSearchParams(at < 0 ? '' : path.slice(at + 1)));
}

export const routeOf = (path: string) => path.split('?')[0];
