// The web service of the import tests, as the main page reaches it through the fake bridge: every
// api_fetch and api_upload answered by the test's own function (run in Node) and recorded, the
// upload's multipart body taken apart.
import type { Browser, Page } from 'playwright-core';
import { newPageWithFakeBridge, type OpenedPage } from './browser';
import { routeHostedService } from './hostedService';
import { mainScript, signInByPassword } from './mainPage';

export interface FormPart {
  name: string;
  filename: string | null;
  bytes: number;
  text: string;
}

export interface ServiceCall {
  kind: 'fetch' | 'upload';
  method: string;
  path: string;
  /** The text body of a fetch, or for an upload its parts. */
  body: string | null;
  parts: FormPart[];
  contentType: string | null;
}

export interface Reply {
  status?: number;
  json?: unknown;
  text?: string;
  /** The command fails with this text (no answer from the service). */
  refuse?: string;
}

export type Service = (call: ServiceCall) => Reply;

export interface ImportPage extends OpenedPage {
  calls: ServiceCall[];
  setService: (service: Service) => void;
}

/** The parts of a multipart/form-data body (latin1 text, so every byte is one character). */
export function formParts(contentType: string | null, body: string): FormPart[] {
  const boundary = /boundary=(.+)$/.exec(contentType ?? '')?.[1];
  if (!boundary) return [];
  const parts: FormPart[] = [];
  for (const piece of body.split(`--${boundary}`).slice(1)) {
    if (piece.startsWith('--')) break;
    const end = piece.indexOf('\r\n\r\n');
    const head = piece.slice(2, end);
    const content = piece.slice(end + 4, piece.length - 2);
    parts.push({
      name: /name="([^"]*)"/.exec(head)?.[1] ?? '',
      filename: /filename="([^"]*)"/.exec(head)?.[1] ?? null,
      bytes: content.length,
      text: content.length <= 4096 ? content : '',
    });
  }
  return parts;
}

export const STATUS_ROUTE = '/api/user-hand-import/status';

/** The main page signed in, the clock under the test's hand, the service answering by `service`. */
export async function openImportPage(
  browser: Browser,
  origin: string,
  standIn: string,
  service: Service,
  answers: Parameters<typeof mainScript>[0] = {},
): Promise<ImportPage> {
  const opened = await newPageWithFakeBridge(browser, mainScript(answers));
  await routeHostedService(opened.context, standIn);
  const calls: ServiceCall[] = [];
  let current = service;
  await opened.page.exposeFunction(
    '__importService',
    async (call: { kind: 'fetch' | 'upload'; method: string; path: string; body: string | null; contentType: string | null }) => {
      const body = call.kind === 'upload' ? Buffer.from(call.body ?? '', 'base64').toString('latin1') : call.body;
      const recorded: ServiceCall = {
        kind: call.kind,
        method: call.method,
        path: call.path,
        body: call.kind === 'upload' ? null : body,
        parts: call.kind === 'upload' ? formParts(call.contentType, body ?? '') : [],
        contentType: call.contentType,
      };
      calls.push(recorded);
      const reply = current(recorded);
      if (reply.refuse !== undefined) return { refuse: reply.refuse };
      const text = reply.text ?? (reply.json === undefined ? '' : JSON.stringify(reply.json));
      return { status: reply.status ?? 200, content_type: 'application/json', body: text };
    },
  );
  await opened.page.addInitScript(() => {
    type Answer = { refuse?: string };
    const w = window as unknown as {
      __importService: (call: unknown) => Promise<Answer>;
      __SELVANITE_FAKE__: { handle(name: string, fn: (args: unknown) => unknown): void };
    };
    const settle = (answer: Answer) => {
      if (answer.refuse !== undefined) throw answer.refuse;
      return answer;
    };
    w.__SELVANITE_FAKE__.handle('api_fetch', (args) => {
      const a = args as { method: string; path: string; body: string | null };
      return w.__importService({ kind: 'fetch', method: a.method, path: a.path, body: a.body, contentType: null }).then(settle);
    });
    w.__SELVANITE_FAKE__.handle('api_upload', (args) => {
      const { headers, body } = args as { headers: Record<string, string>; body: Uint8Array };
      let binary = '';
      for (let i = 0; i < body.length; i += 0x8000) binary += String.fromCharCode(...body.subarray(i, i + 0x8000));
      return w
        .__importService({ kind: 'upload', method: headers['x-method'], path: headers['x-path'], body: btoa(binary), contentType: headers['content-type'] })
        .then(settle);
    });
  });
  await opened.page.clock.install();
  await opened.page.goto(`${origin}/track.html`);
  await signInByPassword(opened.page);
  await opened.page.getByTestId('main-app').waitFor();
  return { ...opened, calls, setService: (next) => (current = next) };
}

/** Opens the dialog from the sidebar and picks the folder. */
export async function pickFolder(page: Page, folder: string): Promise<void> {
  await page.getByRole('button', { name: 'Import hands' }).first().click();
  await page.getByRole('dialog', { name: /Import Hands/ }).waitFor();
  await page.getByTestId('import-folder-input').setInputFiles(folder);
}
