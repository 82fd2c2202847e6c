// One chunk of an import, posted as a multipart form and tried again after a failure that is not
// the request's own fault.

/** Waits before the second to the seventh try of a chunk. */
export const RETRY_DELAYS_MS = [1000, 2000, 4000, 8000, 16_000, 30_000];

export const NETWORK_ERROR = 'Network error during upload';

/** A chunk's failure; a final one (a 4xx answer) is not tried again. */
export class ChunkError extends Error {
  constructor(
    message: string,
    readonly final = false,
  ) {
    super(message);
    this.name = 'ChunkError';
  }
}

/**
 * Files of a chunk that can no longer be read: a file picked while a client still wrote to it
 * (the running session's history) changed since, and the webview refuses to read it again.
 */
export class UnreadableFilesError extends Error {
  /** `names`: the form's field names of those files, their paths in the picked folder. */
  constructor(readonly names: readonly string[]) {
    super(`Could not read ${names.join(', ')}`);
    this.name = 'UnreadableFilesError';
  }
}

export type Progress = (loadedBytes: number) => void;

interface Answer {
  status: number;
  text: string;
}

function post(form: FormData, progress: Progress): Promise<Answer> {
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open('POST', '/api/user-hand-import');
    request.upload.addEventListener('progress', (event) => progress(event.loaded));
    request.addEventListener('load', () => resolve({ status: request.status, text: request.responseText }));
    request.addEventListener('error', () => reject(new ChunkError(NETWORK_ERROR)));
    request.send(form);
  });
}

function judge({ status, text }: Answer): void {
  let body: { ok?: unknown; error?: unknown } = {};
  try {
    const parsed: unknown = JSON.parse(text);
    if (parsed && typeof parsed === 'object') body = parsed;
  } catch {
    // An answer that is not JSON has no "ok".
  }
  if (status >= 200 && status <= 299 && body.ok === true) return;
  const message = typeof body.error === 'string' && body.error !== '' ? body.error : `Chunk upload failed (HTTP ${status})`;
  throw new ChunkError(message, status >= 400 && status <= 499);
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** The field names of the form's files that cannot be read (read whole: a changed file may still read its first bytes). */
async function unreadableFiles(form: FormData): Promise<string[]> {
  const files = [...form.entries()].filter((entry): entry is [string, File] => typeof entry[1] !== 'string');
  const readable = await Promise.all(
    files.map(([, file]) =>
      file.arrayBuffer().then(
        () => true,
        () => false,
      ),
    ),
  );
  return files.filter((_, index) => !readable[index]).map(([name]) => name);
}

/** Sends the chunk, up to seven times; resolves once the service took it. */
export async function uploadChunk(form: FormData, progress: Progress, attempt = 0): Promise<void> {
  try {
    judge(await post(form, progress));
  } catch (error) {
    // A request that never reached the service may have failed on the page's side, reading a file.
    if (error instanceof ChunkError && error.message === NETWORK_ERROR) {
      const unreadable = await unreadableFiles(form);
      if (unreadable.length > 0) throw new UnreadableFilesError(unreadable);
    }
    const final = error instanceof ChunkError && error.final;
    if (final || attempt >= RETRY_DELAYS_MS.length) throw error;
    progress(0);
    await sleep(RETRY_DELAYS_MS[attempt]);
    await uploadChunk(form, progress, attempt + 1);
  }
}
