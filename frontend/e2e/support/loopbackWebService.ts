// The web service as a real HTTP server on 127.0.0.1, and a page whose fake bridge carries every
// api_fetch to it (method, path and text body as given, the token as a Bearer header), as the
// program's proxy does.
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { Browser } from 'playwright-core';
import type { FakeScript } from '../../src/lib/testing/fakeBridge';
import { newPageWithFakeBridge, type OpenedPage } from './browser';
import { routeHostedService } from './hostedService';

export interface ServiceRequest {
  method: string;
  /** Path and query as received. */
  path: string;
  body: string;
  authorization: string | null;
}

export type ServiceAnswer = { status?: number; json?: unknown; text?: string; delayMs?: number } | undefined;
export type ServiceHandler = (request: ServiceRequest) => ServiceAnswer | Promise<ServiceAnswer>;

export interface LoopbackWebService {
  url: string;
  requests: ServiceRequest[];
  setHandler(handler: ServiceHandler): void;
  close(): Promise<void>;
}

const wait = (ms: number) => new Promise((done) => setTimeout(done, ms));

export async function startLoopbackWebService(handler: ServiceHandler): Promise<LoopbackWebService> {
  let current = handler;
  const requests: ServiceRequest[] = [];
  const headers = { 'access-control-allow-origin': '*', 'access-control-allow-headers': '*', 'access-control-allow-methods': '*' };
  const answer = async (request: IncomingMessage, response: ServerResponse, body: string) => {
    if (request.method === 'OPTIONS') {
      response.writeHead(204, headers);
      response.end();
      return;
    }
    const recorded = { method: request.method ?? '', path: request.url ?? '', body, authorization: request.headers.authorization ?? null };
    requests.push(recorded);
    const reply = (await current(recorded)) ?? { status: 404, json: { detail: 'Not Found' } };
    if (reply.delayMs) await wait(reply.delayMs);
    const text = reply.text ?? (reply.json === undefined ? '' : JSON.stringify(reply.json));
    response.writeHead(reply.status ?? 200, { ...headers, 'content-type': 'application/json' });
    response.end(text);
  };
  const server = createServer((request, response) => {
    const chunks: Buffer[] = [];
    request.on('data', (chunk: Buffer) => chunks.push(chunk));
    request.on('end', () => {
      answer(request, response, Buffer.concat(chunks).toString('utf8')).catch(() => response.destroy());
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    requests,
    setHandler: (next) => (current = next),
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

/** Opens a page whose api_fetch goes to the loopback service (the bridge script's other answers stay). */
export async function openWithLoopbackService(
  browser: Browser,
  url: string,
  standIn: string,
  service: LoopbackWebService,
  script: FakeScript,
  viewport = { width: 1280, height: 860 },
): Promise<OpenedPage> {
  const opened = await newPageWithFakeBridge(browser, script, viewport);
  await routeHostedService(opened.context, standIn);
  await opened.context.addInitScript((base: string) => {
    // Taken before the page's transport replaces fetch.
    const realFetch = window.fetch.bind(window);
    type Args = { method: string; path: string; body: string | null; token: string | null };
    const fake = (window as unknown as { __SELVANITE_FAKE__: { handle(name: string, fn: (args: unknown) => unknown): void } }).__SELVANITE_FAKE__;
    fake.handle('api_fetch', async (raw) => {
      const args = raw as Args;
      const headers: Record<string, string> = {};
      if (args.token) headers.authorization = `Bearer ${args.token}`;
      let response: Response;
      try {
        response = await realFetch(base + args.path, { method: args.method, body: args.body, headers });
      } catch (error) {
        throw `${args.method} ${args.path}: ${String(error)}`;
      }
      return { status: response.status, content_type: response.headers.get('content-type') ?? 'application/json', body: await response.text() };
    });
  }, service.url);
  await opened.page.goto(url);
  return opened;
}
