// The one way a page talks to native code. The shell injects `window.__SELVANITE__` at document
// start (top frame only) with:
//   invoke(name, args)              -> Promise of the command's JSON answer; rejects with its error
//                                      (the program's commands reject with a text)
//   listen(event, callback)         -> Promise of a function that ends the listening; the callback
//                                      gets the event's JSON payload
//   invokeRaw(name, body, headers)  -> like invoke, with a raw byte body and request headers
//                                      (the shell sends it as a POST to /__invoke/<name>)
// A large text member of an answer (a proxied response body) comes in slices: the answer holds it
// joined lazily, and the strings of its slices, in order, under the symbol TEXT_PIECES.

export type Unlisten = () => void;

export interface SelvaniteBridge {
  /** The label of the window the page is in. */
  label?: string;
  invoke(name: string, args?: unknown): Promise<unknown>;
  listen(event: string, callback: (payload: unknown) => void): Promise<Unlisten>;
  invokeRaw(name: string, body: Uint8Array | string, headers: Record<string, string>): Promise<unknown>;
}

declare global {
  interface Window {
    __SELVANITE__?: SelvaniteBridge;
  }
}

/** Where an answer keeps the pieces of a large text member that came in slices. */
export const TEXT_PIECES: unique symbol = Symbol.for('selvanite.textPieces') as never;

export const BRIDGE_MISSING = 'the native bridge is not available in this page';

function bridge(): SelvaniteBridge {
  const found = typeof window === 'undefined' ? undefined : window.__SELVANITE__;
  if (!found) throw new Error(BRIDGE_MISSING);
  return found;
}

/** The label of the page's own window ("" when the bridge is missing or gives none). */
export function windowLabel(): string {
  const label = typeof window === 'undefined' ? undefined : window.__SELVANITE__?.label;
  return typeof label === 'string' ? label : '';
}

/** Calls a native command; resolves with its answer, rejects with its error unchanged. */
export async function invoke<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return (await bridge().invoke(name, args)) as T;
}

/** Calls a native command with a raw body and headers (uploads). */
export async function invokeRaw<T>(name: string, body: Uint8Array | string, headers: Record<string, string>): Promise<T> {
  return (await bridge().invokeRaw(name, body, headers)) as T;
}

/**
 * Listens to a native event. The answer ends the listening; calling it twice is harmless.
 * A listener that throws is logged and does not stop other listeners.
 */
export async function listen<T>(event: string, callback: (payload: T) => void): Promise<Unlisten> {
  const end = await bridge().listen(event, (payload) => {
    try {
      callback(payload as T);
    } catch (error) {
      console.error(`[bridge] listener of "${event}" failed`, error);
    }
  });
  let ended = false;
  return () => {
    if (ended) return;
    ended = true;
    end();
  };
}

/** The display text of a rejection: the program's commands reject with a text. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  if (error && typeof error === 'object' && 'message' in error && typeof error.message === 'string') {
    return error.message;
  }
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}
