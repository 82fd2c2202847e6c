// A stand-in for the shell's bridge, for unit tests (installed on jsdom's window) and for the
// end-to-end tests (passed to Chromium as an init script, so the installer must not use anything
// from outside its own body).

/**
 * One scripted answer: a value, a rejection, or no answer at all. `until` holds the answer until
 * the test calls `release` with that name, for states the page shows only while it waits.
 */
export type FakeAnswer = { ok: unknown; delayMs?: number; until?: string } | { error: unknown; delayMs?: number; until?: string } | { hang: true };

export interface FakeScript {
  /** The window label the page reads from the bridge. */
  label?: string;
  /** Answers by command name; a list is used in turn and its last entry repeats. */
  answers?: Record<string, FakeAnswer | FakeAnswer[]>;
}

export interface FakeCall {
  name: string;
  args: unknown;
  /** For raw calls: the headers and the body, decoded as UTF-8 text, and its length in bytes. */
  headers?: Record<string, string>;
  bodyText?: string;
  bodyLength?: number;
  at: number;
}

export interface FakeBridge {
  calls: FakeCall[];
  /** Sends a native event to the page's listeners. */
  emit(event: string, payload?: unknown): void;
  /** Gives the answers held under `until` names this name. */
  release(name: string): void;
  /** Replaces the answers of one command. */
  answer(name: string, answer: FakeAnswer | FakeAnswer[]): void;
  /** Answers a command with a function (unit tests only: functions do not cross to a browser). */
  handle(name: string, handler: (args: unknown) => unknown): void;
  listenerCount(event: string): number;
  callsOf(name: string): FakeCall[];
}

export function installFakeBridge(target: Window, script: FakeScript = {}): FakeBridge {
  const answers: Record<string, FakeAnswer[]> = {};
  const handlers: Record<string, (args: unknown) => unknown> = {};
  const used: Record<string, number> = {};
  const listeners: Record<string, Set<(payload: unknown) => void>> = {};
  const calls: FakeCall[] = [];
  const held: Record<string, (() => void)[]> = {};

  const setAnswer = (name: string, answer: FakeAnswer | FakeAnswer[]) => {
    answers[name] = Array.isArray(answer) ? answer : [answer];
    used[name] = 0;
  };
  for (const name of Object.keys(script.answers ?? {})) setAnswer(name, script.answers![name]);

  const nextAnswer = (name: string): FakeAnswer | undefined => {
    const list = answers[name];
    if (!list || list.length === 0) return undefined;
    const index = Math.min(used[name] ?? 0, list.length - 1);
    used[name] = (used[name] ?? 0) + 1;
    return list[index];
  };

  const settle = (name: string, args: unknown): Promise<unknown> => {
    const handler = handlers[name];
    if (handler) {
      try {
        return Promise.resolve(handler(args));
      } catch (error) {
        return Promise.reject(error);
      }
    }
    const answer = nextAnswer(name);
    // The shell answers a command nobody routes this way.
    if (!answer) return Promise.reject(`Command ${name} not found`);
    if ('hang' in answer) return new Promise(() => undefined);
    const delay = answer.delayMs ?? 0;
    return new Promise((resolve, reject) => {
      const finish = () => ('error' in answer ? reject(answer.error) : resolve(structuredClone(answer.ok)));
      if (answer.until !== undefined) (held[answer.until] ??= []).push(finish);
      else if (delay > 0) setTimeout(finish, delay);
      else queueMicrotask(finish);
    });
  };

  const fake: FakeBridge = {
    calls,
    emit(event, payload = null) {
      for (const listener of [...(listeners[event] ?? [])]) listener(structuredClone(payload));
    },
    release(name) {
      for (const finish of held[name]?.splice(0) ?? []) finish();
    },
    answer: setAnswer,
    handle(name, handler) {
      handlers[name] = handler;
    },
    listenerCount: (event) => listeners[event]?.size ?? 0,
    callsOf: (name) => calls.filter((call) => call.name === name),
  };

  target.__SELVANITE__ = {
    ...(script.label !== undefined ? { label: script.label } : {}),
    invoke(name, args = {}) {
      calls.push({ name, args: structuredClone(args), at: Date.now() });
      return settle(name, args);
    },
    listen(event, callback) {
      const set = (listeners[event] ??= new Set());
      const entry = (payload: unknown) => callback(payload);
      set.add(entry);
      return Promise.resolve(() => {
        set.delete(entry);
      });
    },
    invokeRaw(name, body, headers) {
      const bytes = typeof body === 'string' ? new TextEncoder().encode(body) : body;
      calls.push({
        name,
        args: null,
        headers: { ...headers },
        bodyText: new TextDecoder().decode(bytes),
        bodyLength: bytes.byteLength,
        at: Date.now(),
      });
      return settle(name, { headers, body: bytes });
    },
  };
  (target as unknown as { __SELVANITE_FAKE__: FakeBridge }).__SELVANITE_FAKE__ = fake;
  return fake;
}
