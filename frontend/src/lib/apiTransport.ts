// Diverts the page's requests to the web service ("/api/…") through the native proxy: fetch goes
// to api_fetch, XMLHttpRequest to api_upload. Every other request is left to the webview.
import { errorText, invoke, invokeRaw, TEXT_PIECES } from './bridge';
import { encodeFormData } from './formDataBody';

export interface ApiReply {
  status: number;
  content_type: string;
  body: string;
}

/** The session's access token, or null when nobody is signed in. */
export type TokenSource = () => Promise<string | null>;

const API_PREFIX = '/api/';
const NULL_BODY_STATUSES = new Set([204, 205, 304]);
// A request is built (never sent) against a host that cannot resolve, to let the web platform
// serialise an XMLHttpRequest body exactly as it would on the wire.
const SERIALISE_ADDRESS = 'http://serialise.invalid/';

const abortError = () => new DOMException('The operation was aborted.', 'AbortError');

/**
 * The proxy's reply as a response. Its body already is a text in the page, so reading it as text
 * (or JSON) hands that text over as it is; the body's bytes are made only for a reader that asks
 * for them. A response built on a long text would otherwise copy it into bytes at once and decode
 * them again on reading: seconds for a chart of a million points.
 */
class ProxyResponse extends Response {
  readonly #text: string | null;
  readonly #pieces: readonly string[] | null;
  #taken = false;

  constructor(text: string | null, pieces: readonly string[] | null, init: ResponseInit) {
    super(text === null ? null : bytesOnDemand(text), init);
    this.#text = text;
    this.#pieces = pieces;
  }

  override get bodyUsed(): boolean {
    return this.#taken || super.bodyUsed;
  }

  /** The text as it came, once; null when it is gone or the body was touched otherwise. */
  take(): { text: string; pieces: readonly string[] | null } | null {
    const body = this.body;
    if (this.#text === null || body === null || this.bodyUsed || body.locked) return null;
    // The untouched stream is locked and dropped, so that any later reading fails as it would
    // after a platform read.
    this.#taken = true;
    void body.getReader().cancel();
    return { text: this.#text, pieces: this.#pieces };
  }

  override text(): Promise<string> {
    const taken = this.take();
    return taken ? Promise.resolve(taken.text) : super.text();
  }

  override async json(): Promise<unknown> {
    return JSON.parse(await this.text()) as unknown;
  }
}

function bytesOnDemand(text: string): ReadableStream<Uint8Array> {
  return new ReadableStream(
    {
      pull(controller) {
        controller.enqueue(new TextEncoder().encode(text));
        controller.close();
      },
    },
    // No bytes are made ahead of a read: the stream's default would encode the whole text at once.
    { highWaterMark: 0 },
  );
}

/**
 * A response's body as the pieces of its text, in order: those it came in through the proxy (a
 * large body comes in slices, which the page may go through in turn without ever making them one
 * text: at tens of megabytes, that alone holds the page's thread for a long while), else the whole
 * text as one piece. Reads the body as `text()` does.
 */
export async function textPieces(response: Response): Promise<readonly string[]> {
  const taken = response instanceof ProxyResponse ? response.take() : null;
  if (taken) return taken.pieces ?? [taken.text];
  return [await response.text()];
}

/** The pieces of the body's text when they add up to it (a body that came in slices). */
function piecesOf(reply: ApiReply, body: string): readonly string[] | null {
  const pieces: unknown = (reply as unknown as Record<symbol, unknown>)[TEXT_PIECES];
  if (!Array.isArray(pieces) || !pieces.every((p) => typeof p === 'string')) return null;
  return pieces.reduce((n: number, p: string) => n + p.length, 0) === body.length ? pieces : null;
}

function replyToResponse(reply: ApiReply): Response {
  if (!reply || typeof reply !== 'object' || typeof reply.status !== 'number') {
    throw new Error('the proxy answered no reply');
  }
  const body = NULL_BODY_STATUSES.has(reply.status) ? null : String(reply.body ?? '');
  return new ProxyResponse(body, body === null ? null : piecesOf(reply, body), {
    status: reply.status,
    headers: { 'content-type': reply.content_type || 'application/json' },
  });
}

export function makeApiFetch(token: TokenSource, pageFetch: typeof fetch): typeof fetch {
  return function apiFetch(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
    if (typeof input !== 'string' || !input.startsWith(API_PREFIX)) return pageFetch(input, init);
    const method = (init?.method ?? 'GET').toUpperCase();
    const body = init?.body;
    if (body !== undefined && body !== null && typeof body !== 'string') {
      return Promise.reject(new TypeError(`[selvanite] ${method} ${input}: only a text body crosses to the site`));
    }
    const signal = init?.signal ?? null;
    return new Promise<Response>((resolve, reject) => {
      if (signal?.aborted) {
        reject(abortError());
        return;
      }
      const onAbort = () => reject(abortError());
      signal?.addEventListener('abort', onAbort, { once: true });
      void (async () => {
        try {
          const reply = await invoke<ApiReply>('api_fetch', {
            method,
            path: input,
            body: body ?? null,
            token: await token(),
          });
          resolve(replyToResponse(reply));
        } catch (error) {
          reject(new TypeError(`[selvanite] ${method} ${input}: ${errorText(error)}`));
        } finally {
          signal?.removeEventListener('abort', onAbort);
        }
      })();
    });
  };
}

/**
 * A request body as bytes and its content type, as the web platform would send it. Form data and
 * Blobs are read here: WebKitGTK cannot read a form's files back from a Request.
 */
async function serialise(
  body: Document | XMLHttpRequestBodyInit | null | undefined,
  pageRequest: typeof Request,
): Promise<{ bytes: Uint8Array; contentType: string | null }> {
  if (body instanceof FormData) return encodeFormData(body);
  if (body instanceof Blob) return { bytes: new Uint8Array(await body.arrayBuffer()), contentType: body.type || null };
  const request = new pageRequest(SERIALISE_ADDRESS, {
    method: 'POST',
    body: body instanceof Document ? new XMLSerializer().serializeToString(body) : (body ?? null),
  });
  return { bytes: new Uint8Array(await request.arrayBuffer()), contentType: request.headers.get('content-type') };
}

interface Diverted {
  method: string;
  url: string;
}

/** An XMLHttpRequest whose "/api/" requests go to api_upload. */
export function makeApiXhr(token: TokenSource, PageXhr: typeof XMLHttpRequest, pageRequest: typeof Request) {
  return class ApiXhr extends PageXhr {
    site: Diverted | null = null;
    #status: number | undefined;
    #responseText: string | undefined;

    override get status(): number {
      return this.#status ?? super.status;
    }

    override get responseText(): string {
      return this.#responseText ?? super.responseText;
    }

    override open(method: string, url: string | URL, async = true, user?: string | null, password?: string | null) {
      const address = String(url);
      if (address.startsWith(API_PREFIX)) {
        this.site = { method: method.toUpperCase(), url: address };
        return;
      }
      this.site = null;
      super.open(method, url, async, user, password);
    }

    override send(body?: Document | XMLHttpRequestBodyInit | null) {
      const site = this.site;
      if (!site) {
        super.send(body);
        return;
      }
      void (async () => {
        try {
          const { bytes, contentType } = await serialise(body, pageRequest);
          const headers: Record<string, string> = {
            'x-method': site.method,
            'x-path': site.url,
            'content-type': contentType ?? 'application/octet-stream',
          };
          const session = await token();
          if (session) headers['x-token'] = session;
          const reply = await invokeRaw<ApiReply>('api_upload', bytes, headers);
          this.upload.dispatchEvent(new ProgressEvent('progress', { lengthComputable: true, loaded: bytes.byteLength, total: bytes.byteLength }));
          this.#status = reply.status;
          this.#responseText = String(reply.body ?? '');
          this.dispatchEvent(new ProgressEvent('load'));
        } catch (error) {
          console.error(`[selvanite] ${site.method} ${site.url}`, error);
          this.dispatchEvent(new ProgressEvent('error'));
        }
      })();
    }
  };
}

let installed = false;

/** Installs the transport once for the page's life; later calls change nothing. */
export function installApiTransport(token: TokenSource): void {
  if (installed) return;
  installed = true;
  const pageFetch = window.fetch.bind(window);
  window.fetch = makeApiFetch(token, pageFetch);
  window.XMLHttpRequest = makeApiXhr(token, window.XMLHttpRequest, window.Request);
}
