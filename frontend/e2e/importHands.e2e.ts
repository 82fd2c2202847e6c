// The Import Hands dialog and the import's side of the footer in Chromium: a folder goes up in
// chunks, failures are retried on the clock, the job is followed and forgotten.
import { appendFileSync, mkdirSync, mkdtempSync, rmSync, truncateSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { openImportPage, pickFolder, STATUS_ROUTE, type ImportPage, type Reply, type ServiceCall } from './support/importService';
import { useSignInSuite } from './support/suite';

const suite = useSignInSuite();
// A loaded machine answers slowly; waiting longer costs nothing when it is quick.
const poll = <T>(read: () => T | Promise<T>, timeout = 15_000) => expect.poll(read, { timeout });
const MiB = 1024 * 1024;
const folders: string[] = [];
afterAll(() => folders.forEach((folder) => rmSync(folder, { recursive: true, force: true })));

/** A folder "hands" holding these files (relative path: size in bytes). */
function handsFolder(files: Record<string, number>): string {
  const root = mkdtempSync(join(tmpdir(), 'selv-import-'));
  folders.push(root);
  const folder = join(root, 'hands');
  for (const [path, size] of Object.entries(files)) {
    mkdirSync(join(folder, path, '..'), { recursive: true });
    writeFileSync(join(folder, path), Buffer.alloc(size, 'h'));
  }
  return folder;
}

const uploads = (opened: ImportPage) => opened.calls.filter((c) => c.kind === 'upload');
const statusPolls = (opened: ImportPage) => opened.calls.filter((c) => c.method === 'GET' && c.path === STATUS_ROUTE);
const line = (opened: ImportPage) => opened.page.getByTestId('status-line').textContent();

function service(upload: (call: ServiceCall) => Reply, status: () => Reply = () => ({ json: {} })) {
  return (call: ServiceCall): Reply => {
    if (call.kind === 'upload') return upload(call);
    if (call.path === STATUS_ROUTE) return call.method === 'GET' ? status() : { json: { ok: true } };
    return { json: [] };
  };
}

/** Holds the answer of the first chunk until the returned function lets it go. */
async function holdFirstUpload(opened: ImportPage): Promise<() => Promise<void>> {
  await opened.page.evaluate(() => {
    const w = window as unknown as { __SELVANITE__: { invokeRaw: (...a: unknown[]) => Promise<unknown> }; __release?: () => void };
    const send = w.__SELVANITE__.invokeRaw.bind(w.__SELVANITE__);
    let first = true;
    w.__SELVANITE__.invokeRaw = (...args) => {
      if (!first || args[0] !== 'api_upload') return send(...args);
      first = false;
      return new Promise((resolve) => (w.__release = () => resolve(send(...args))));
    };
  });
  return async () => {
    // The chunk's files are read before it is sent: on a loaded machine that outlasts the line.
    await poll(() => opened.page.evaluate(() => typeof (window as unknown as { __release?: unknown }).__release)).toBe('function');
    await opened.page.evaluate(() => (window as unknown as { __release: () => void }).__release());
  };
}

async function open(serve: (call: ServiceCall) => Reply) {
  suite.opened = await openImportPage(suite.browser, suite.served.origin, suite.service.url, serve);
  return suite.opened as ImportPage;
}

describe('importing a folder', () => {
  it('sends the hand histories in chunks under one batch id, then polls the job in a burst', { timeout: 150_000 }, async () => {
    const opened = await open(service(() => ({ json: { ok: true } })));
    const folder = handsFolder({
      'a.txt': MiB,
      'b/b.TXT': MiB,
      'b/c.xml': MiB,
      'd.zip': MiB,
      'e.txt': MiB,
      'notes.json': 10,
      'b/hands.txt.bak': 10,
    });
    await poll(() => statusPolls(opened).length).toBe(1); // at start
    await pickFolder(opened.page, folder);
    // Five MiB cross to the stand-in as text through the driver: on two busy cores that took over 15 s.
    await poll(() => uploads(opened).length, 60_000).toBe(3);
    const chunks = uploads(opened).map((call) => call.parts);
    expect(chunks.map((parts) => parts.length)).toEqual([3, 3, 3]); // the id, then 2, 2 and finalize + 1
    const ids = new Set(chunks.map((parts) => parts[0].name === 'upload_batch_id' && parts[0].text));
    expect(ids.size).toBe(1);
    expect([...ids][0]).toMatch(/^batch_\d{13}_[0-9a-z]{1,6}$/);
    expect(chunks.map((parts) => parts.some((p) => p.name === 'finalize' && p.text === 'true'))).toEqual([false, false, true]);
    const files = chunks.flatMap((parts) => parts.filter((p) => p.filename !== null));
    expect(files.map((p) => p.name).sort()).toEqual(['hands/a.txt', 'hands/b/b.TXT', 'hands/b/c.xml', 'hands/d.zip', 'hands/e.txt']);
    expect(files.every((p) => p.bytes === MiB && p.filename === p.name.split('/').pop())).toBe(true);
    expect(uploads(opened).every((c) => c.path === '/api/user-hand-import' && c.method === 'POST')).toBe(true);

    // The upload ended well: the job is asked now and 2, 4, 6 and 8 s later, though the service has none.
    await poll(() => statusPolls(opened).length).toBe(2);
    for (let count = 3; count <= 5; count += 1) {
      await opened.page.clock.fastForward(2000);
      await poll(() => statusPolls(opened).length).toBe(count);
    }
    await opened.page.clock.fastForward(2000);
    await opened.page.clock.fastForward(2000);
    await opened.page.clock.fastForward(2000);
    await poll(() => statusPolls(opened).length).toBe(6);
    expect(await line(opened)).toBe('Synced 2 min ago');
    expect(opened.problems).toEqual([]);
  });

  it('tries a failing chunk again after 1, 2, 4, 8, 16 and 30 s, then shows why in the footer', async () => {
    const opened = await open(service(() => ({ status: 500, json: { error: 'The importer is restarting' } })));
    await pickFolder(opened.page, handsFolder({ 'a.txt': 100 }));
    await poll(() => uploads(opened).length).toBe(1);
    for (const [index, delay] of [1000, 2000, 4000, 8000, 16_000, 30_000].entries()) {
      await opened.page.clock.fastForward(delay - 50);
      expect(uploads(opened).length).toBe(index + 1);
      await opened.page.clock.fastForward(50);
      await poll(() => uploads(opened).length).toBe(index + 2);
    }
    await poll(() => line(opened)).toBe('The importer is restarting');
    await opened.page.clock.fastForward(60_000);
    expect(uploads(opened).length).toBe(7);
    const color = await opened.page.getByTestId('status-line').evaluate((el) => getComputedStyle(el).color);
    expect(color).toBe('rgb(239, 63, 63)');
    expect(opened.problems.filter((p) => p.startsWith('console: [UserHandImportModal] Chunked upload failed:'))).toHaveLength(1);
  });

  it.each<[string, Reply, string]>([
    ["a 413 with the service's text", { status: 413, json: { error: 'This chunk is too large' } }, 'This chunk is too large'],
    ['a 413 without a text', { status: 413, text: '<html>Request Entity Too Large</html>' }, 'Chunk upload failed (HTTP 413)'],
    [
      "a 4xx whose text reads like the server's inside",
      { status: 422, json: { error: 'ECONNREFUSED 127.0.0.1:8123' } },
      'Data temporarily unavailable — try again in a minute.',
    ],
  ])('fails at once on %s and sends no later chunk', async (_, reply, text) => {
    const opened = await open(service(() => reply));
    await pickFolder(opened.page, handsFolder({ 'a.txt': 2 * MiB, 'b.txt': 2 * MiB }));
    await poll(() => line(opened)).toBe(text);
    await opened.page.clock.fastForward(60_000);
    expect(uploads(opened).length).toBe(1);
  });

  it('shows the upload under way in the footer', async () => {
    const opened = await open(service(() => ({ json: { ok: true } })));
    const release = await holdFirstUpload(opened);
    await pickFolder(opened.page, handsFolder({ 'a.txt': 2 * MiB, 'b.txt': 2 * MiB }));
    await poll(() => line(opened)).toBe('Uploading');
    expect(await opened.page.getByTestId('progress-fill').getAttribute('data-percent')).toBe('0');
    await release();
    await poll(() => uploads(opened).length).toBe(2);
    await poll(() => line(opened)).toBe('Synced 2 min ago');
  });

  it('runs one import at a time: the entries say so while one runs, and each file goes once', async () => {
    const opened = await open(service(() => ({ json: { ok: true } })));
    const release = await holdFirstUpload(opened);
    const folder = handsFolder({ 'a.txt': 2 * MiB, 'b.txt': 2 * MiB });
    await pickFolder(opened.page, folder);
    await poll(() => line(opened)).toBe('Uploading');
    // The same folder picked again while the first import waits on the service.
    await opened.page.getByRole('button', { name: 'Import hands' }).first().click();
    const dialog = opened.page.getByRole('dialog', { name: /Import Hands/ });
    await poll(() => dialog.getByTestId('import-busy').textContent()).toBe(
      'An import is under way: its progress shows at the foot of the window. You can import more hands once it has finished.',
    );
    expect(await dialog.getByTestId('import-pick').isDisabled()).toBe(true);
    await dialog.getByTestId('import-folder-input').setInputFiles(folder);
    await opened.page.keyboard.press('Escape');
    await release();
    await poll(() => line(opened)).toBe('Synced 2 min ago');
    await opened.page.clock.fastForward(60_000);
    const sent = uploads(opened).flatMap((call) => call.parts.filter((p) => p.filename !== null).map((p) => p.name));
    expect(sent.sort()).toEqual(['hands/a.txt', 'hands/b.txt']);
    expect(new Set(uploads(opened).map((call) => call.parts[0].text)).size).toBe(1);
  });

  it('names a file that changed after it was picked and sends the others', async () => {
    let answered = 0;
    const opened = await open(service(() => (answered++ === 0 ? { status: 500, json: { error: 'The importer is restarting' } } : { json: { ok: true } })));
    const folder = handsFolder({ 'a.txt': 100, 'live.txt': 100 });
    await pickFolder(opened.page, folder);
    await poll(() => uploads(opened).length).toBe(1);
    // The client writes the next hand into the running session's file before the chunk is tried again.
    appendFileSync(join(folder, 'live.txt'), 'the next hand');
    const later = new Date(Date.now() + 60_000);
    utimesSync(join(folder, 'live.txt'), later, later);
    await opened.page.clock.fastForward(1000);
    await poll(() => line(opened)).toBe(
      'hands/live.txt could not be read again and was not sent: a poker client changed it after you picked the folder. The other files were sent; import the folder again once the table has closed.',
    );
    expect(uploads(opened).length).toBe(2);
    expect(uploads(opened)[1].parts.map((p) => p.name)).toEqual(['upload_batch_id', 'finalize', 'hands/a.txt']);
  });

  it('refuses a file too large to hold in memory before reading anything', async () => {
    const opened = await open(service(() => ({ json: { ok: true } })));
    const folder = handsFolder({ 'small.txt': 10 });
    truncateSync(join(folder, 'small.txt'), 0);
    writeFileSync(join(folder, 'huge.txt'), '');
    truncateSync(join(folder, 'huge.txt'), 3 * 1024 * MiB); // a 3 GB hole
    await pickFolder(opened.page, folder);
    await poll(() => opened.page.getByTestId('import-error').textContent()).toBe('hands/huge.txt is larger than 256 MB and cannot be uploaded.');
    expect(uploads(opened)).toEqual([]);
    expect(await opened.page.getByTestId('main-app').count()).toBe(1);
  });

  it('refuses a folder without hand histories in the dialog', async () => {
    const opened = await open(service(() => ({ json: { ok: true } })));
    await pickFolder(opened.page, handsFolder({ 'notes.json': 10, 'hands.txt.bak': 10 }));
    await poll(() => opened.page.getByTestId('import-error').textContent()).toBe('No .txt, .xml, or .zip files found in the selected folder.');
    expect(await opened.page.getByRole('dialog').count()).toBe(1);
    expect(uploads(opened)).toEqual([]);
  });
});

describe('the import job', () => {
  const completed = { status: 'completed', parsed_hands: 0, total_hands: 0, unsupported_rooms: [{ room: 'Foo Poker' }] };

  it('keeps a completed job with notices, and makes the service forget it when a new upload starts', async () => {
    const opened = await open(
      service(
        () => ({ json: { ok: true } }),
        () => ({ json: { job: completed } }),
      ),
    );
    await poll(() => line(opened)).toBe('Not supported yet: Foo Poker');
    await opened.page.clock.fastForward(5000);
    expect(await line(opened)).toBe('Not supported yet: Foo Poker');
    opened.setService(
      service(
        () => ({ json: { ok: true } }),
        () => ({ json: {} }),
      ),
    );
    await pickFolder(opened.page, handsFolder({ 'a.txt': 100 }));
    await poll(() => opened.calls.filter((c) => c.method === 'DELETE').map((c) => c.path)).toEqual([STATUS_ROUTE]);
    // The upload follows the DELETE's answer: on a loaded machine it may not be recorded yet.
    await poll(() => opened.calls.map((c) => (c.method === 'DELETE' ? 'delete' : c.kind)).filter((k) => k !== 'fetch')).toEqual(['delete', 'upload']);
    await poll(() => line(opened)).toBe('Synced 2 min ago');
  });

  it('follows a running job with its count and bar', async () => {
    const opened = await open(
      service(
        () => ({ json: { ok: true } }),
        () => ({ json: { job: { status: 'parsing', parsed_hands: 120, total_hands: 500 } } }),
      ),
    );
    await poll(() => line(opened)).toBe('Importing hands · 120 / 500');
    expect(await opened.page.getByTestId('progress-fill').getAttribute('data-percent')).toBe('24');
  });
});
