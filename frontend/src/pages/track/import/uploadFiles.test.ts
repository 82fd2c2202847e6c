import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { UploadProgress } from '../../../lib/status';
import { NETWORK_ERROR, RETRY_DELAYS_MS, uploadChunk } from './uploadChunk';
import { uploadFiles } from './uploadFiles';

const MiB = 1024 * 1024;
const file = (path: string, size: number) => {
  const f = new File([new Uint8Array(size)], path.split('/').pop()!);
  Object.defineProperty(f, 'webkitRelativePath', { value: path });
  return f;
};

describe('uploadFiles', () => {
  it('sends the chunks under one batch id, finalize on the last, and reports each new percent', async () => {
    const files = [file('HH/a.txt', 2 * MiB), file('HH/b.txt', MiB), file('HH/c.xml', MiB / 2)];
    const forms: Array<Array<[string, string]>> = [];
    const reports: UploadProgress[] = [];
    await uploadFiles(
      files,
      (progress) => reports.push(progress),
      async (form, progress) => {
        forms.push([...form.entries()].map(([name, value]) => [name, typeof value === 'string' ? value : `file ${value.name}`]));
        for (const loaded of [0, 1000, MiB / 2, MiB / 2, 10 * MiB]) progress(loaded);
      },
      'batch_1_abc',
    );
    expect(forms).toEqual([
      [
        ['upload_batch_id', 'batch_1_abc'],
        ['HH/a.txt', 'file a.txt'],
      ],
      [
        ['upload_batch_id', 'batch_1_abc'],
        ['finalize', 'true'],
        ['HH/b.txt', 'file b.txt'],
        ['HH/c.xml', 'file c.xml'],
      ],
    ]);
    const sent = reports.map((r) => [r.currentBatch, r.bytesSent, r.filesUploaded]);
    expect(sent).toEqual([
      [0, 0, 0],
      [0, 0, 0], // the chunk's first report (0 %); 1000 bytes are still 0 %
      [0, MiB / 2, 0], // 14 %; the same half MiB again reports nothing
      [0, 2 * MiB, 0], // loaded past the chunk counts as the whole chunk
      [1, 2 * MiB, 1],
      [1, 2 * MiB, 1], // the next chunk's first report
      [1, 2.5 * MiB, 1],
      [1, 3.5 * MiB, 1],
      [2, 3.5 * MiB, 3],
    ]);
    expect(reports.every((r) => r.status === 'uploading' && r.totalFiles === 3 && r.bytesTotal === 3.5 * MiB && r.totalBatches === 2)).toBe(true);
  });

  it('stops at the first chunk that fails for good', async () => {
    const files = [file('HH/a.txt', 3 * MiB), file('HH/b.txt', 1)];
    let calls = 0;
    const upload = uploadFiles(
      files,
      () => undefined,
      async () => {
        calls += 1;
        throw new Error('Plan limit reached');
      },
    );
    await expect(upload).rejects.toThrow('Plan limit reached');
    expect(calls).toBe(1);
  });
});

// XMLHttpRequest as the page transport leaves it: load with status and text, or error.
class ScriptedXhr extends EventTarget {
  static answers: Array<{ status: number; text: string } | 'error'> = [];
  static sent = 0;
  upload = new EventTarget();
  status = 0;
  responseText = '';
  open() {}
  send() {
    ScriptedXhr.sent += 1;
    const answer = ScriptedXhr.answers.shift() ?? 'error';
    queueMicrotask(() => {
      if (answer === 'error') {
        this.dispatchEvent(new Event('error'));
        return;
      }
      this.status = answer.status;
      this.responseText = answer.text;
      this.dispatchEvent(new Event('load'));
    });
  }
}

describe('uploadChunk', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.stubGlobal('XMLHttpRequest', ScriptedXhr);
    ScriptedXhr.sent = 0;
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  // Runs the upload with the clock moved on as it waits; the waits it made, in ms.
  async function run(answers: typeof ScriptedXhr.answers) {
    ScriptedXhr.answers = [...answers];
    const reports: number[] = [];
    let outcome: unknown = 'pending';
    const started = Date.now();
    const waits: number[] = [];
    void uploadChunk(new FormData(), (loaded) => reports.push(loaded)).then(
      () => (outcome = 'ok'),
      (error: Error) => (outcome = error.message),
    );
    while (outcome === 'pending') {
      await vi.advanceTimersToNextTimerAsync();
      const waited = Date.now() - started - waits.reduce((a, b) => a + b, 0);
      if (waited > 0) waits.push(waited);
    }
    return { outcome, waits, reports, sent: ScriptedXhr.sent };
  }

  it.each<[string, typeof ScriptedXhr.answers, unknown, number[]]>([
    ['taken at once', [{ status: 200, text: '{"ok":true}' }], 'ok', []],
    ['413 is final', [{ status: 413, text: '{"error":"Too large"}' }], 'Too large', []],
    ['a 4xx without a message', [{ status: 400, text: '<html>' }], 'Chunk upload failed (HTTP 400)', []],
    [
      '200 without ok is tried again',
      [
        { status: 200, text: '{}' },
        { status: 200, text: '{"ok":true}' },
      ],
      'ok',
      [1000],
    ],
    ['a network error, then taken', ['error', 'error', { status: 201, text: '{"ok":true}' }], 'ok', [1000, 2000]],
    ['500 seven times', Array(7).fill({ status: 500, text: '{"error":"boom"}' }), 'boom', RETRY_DELAYS_MS],
    ['network errors seven times', Array(7).fill('error'), NETWORK_ERROR, RETRY_DELAYS_MS],
  ])('%s', async (_, answers, outcome, waits) => {
    const result = await run(answers);
    expect(result.outcome).toBe(outcome);
    expect(result.waits).toEqual(waits);
    expect(result.sent).toBe(waits.length + 1);
    expect(result.reports).toEqual(waits.map(() => 0)); // progress back to 0 before each retry
  });
});
