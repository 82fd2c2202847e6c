// Serves the built pages on 127.0.0.1 as the shell does: exact paths, ".html" appended as a
// second try, and the miss answer with status 500.
import { readFile } from 'node:fs/promises';
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { extname, join, normalize } from 'node:path';

const TYPES: Record<string, string> = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.woff': 'application/font-woff',
  '.woff2': 'application/font-woff',
};

export interface Served {
  origin: string;
  close(): Promise<void>;
}

export type ExtraRoute = (request: IncomingMessage, response: ServerResponse) => boolean | Promise<boolean>;

export async function serveDirectory(root: string, extra?: ExtraRoute): Promise<Served> {
  const answer = async (request: IncomingMessage, response: ServerResponse) => {
    if (extra && (await extra(request, response))) return;
    const path = decodeURIComponent(new URL(request.url ?? '/', 'http://x').pathname).replace(/\/$/, '');
    for (const candidate of [path, `${path}.html`]) {
      const file = normalize(join(root, candidate));
      if (!file.startsWith(root) || candidate === '') continue;
      try {
        const body = await readFile(file);
        response.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
        response.end(body);
        return;
      } catch {
        // try the next form
      }
    }
    response.writeHead(500, { 'content-type': 'text/plain' });
    response.end(`asset not found: ${path}`);
  };
  // A request that fails (an address that does not decode, an extra route that throws) is
  // answered, not left hanging with its error unhandled.
  const server = createServer((request, response) => {
    answer(request, response).catch((error: unknown) => {
      if (!response.headersSent) response.writeHead(500, { 'content-type': 'text/plain' });
      response.end(`request failed: ${String(error)}`);
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}
