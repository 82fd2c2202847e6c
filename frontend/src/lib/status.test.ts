import { UNAVAILABLE, UNREACHABLE } from './errorText';
import { describe, expect, it } from 'vitest';
import {
  asImportJob,
  asSyncStatus,
  formatAgo,
  formatDuration,
  groupFolders,
  liveSessionText,
  newUnsupportedRooms,
  sameRoom,
  sessionFigures,
  jobHasNotices,
  statusLine,
  trackPercent,
  type ImportJob,
  type SyncStatus,
  type UploadProgress,
} from './status';

const status = (over: Partial<SyncStatus> = {}): SyncStatus => ({
  api: '',
  signed_in: true,
  folders: [],
  synced_ago_s: null,
  busy: false,
  error: null,
  marks_today: 0,
  marks_pending: 0,
  uploads: 0,
  save_error: null,
  rooms_without_folder: [],
  ...over,
});

describe('formatAgo', () => {
  it.each([
    [0, 'just now'],
    [59, 'just now'],
    [60, '1 min ago'],
    [3599, '59 min ago'],
    [3600, '1 h ago'],
    [86399, '23 h ago'],
    [86400, '1 d ago'],
    [86400 * 9 + 5, '9 d ago'],
  ])('%i s is "%s"', (seconds, text) => expect(formatAgo(seconds)).toBe(text));
});

describe('formatDuration', () => {
  it.each([
    [60, '1 min'],
    [3599, '59 min'],
    [3600, '1h00'],
    [3660, '1h01'],
    [36_000 + 59 * 60, '10h59'],
  ])('%i s is "%s"', (seconds, text) => expect(formatDuration(seconds)).toBe(text));
});

describe('the status line', () => {
  const uploading = (over: Partial<UploadProgress>): UploadProgress => ({
    status: 'uploading',
    bytesSent: 0,
    bytesTotal: 0,
    filesUploaded: 0,
    totalFiles: 0,
    ...over,
  });
  const job = (over: Partial<ImportJob>): ImportJob => ({ status: 'parsing', ...over });
  it.each<[string, SyncStatus | null, UploadProgress | null, ImportJob | null, string, boolean, number | null]>([
    ['before the first status', null, null, null, 'Not synced', false, null],
    ['never synced', status(), null, null, 'Not synced', false, null],
    ['synced', status({ synced_ago_s: 59 }), null, null, 'Synced just now', false, null],
    ['busy wins over an error', status({ busy: true, error: 'disk full', synced_ago_s: 5 }), null, null, 'Syncing…', false, null],
    ['an error', status({ error: 'disk full', synced_ago_s: 5 }), null, null, 'disk full', true, null],
    [
      'settings not saved win over a sync at work and its error',
      status({ busy: true, error: 'disk full', save_error: 'Your settings could not be saved.' }),
      null,
      null,
      'Your settings could not be saved.',
      true,
      null,
    ],
    ['an empty error counts as none', status({ error: '', synced_ago_s: 120 }), null, null, 'Synced 2 min ago', false, null],
    ['an upload by bytes', status(), uploading({ bytesSent: 25, bytesTotal: 100 }), job({}), 'Uploading', false, 0.25],
    ['an upload by files', status(), uploading({ filesUploaded: 3, totalFiles: 4 }), null, 'Uploading', false, 0.75],
    ['an upload of no files', status(), uploading({}), null, 'Uploading', false, 0],
    ['a failed upload', status(), { ...uploading({}), status: 'failed', message: 'Too large' }, null, 'Too large', true, null],
    ['an import with counts', status(), null, job({ total_hands: 500, parsed_hands: 120 }), 'Importing hands · 120 / 500', false, 0.24],
    ['an import counting past its total', status(), null, job({ total_hands: 100, parsed_hands: 120 }), 'Importing hands · 120', false, null],
    ['an import without counts', status(), null, job({ status: 'queued' }), 'Importing hands', false, null],
    ['a failed import', status(), null, job({ status: 'failed', error_message: 'bad file' }), 'bad file', true, null],
    ['a failed import without a message', status(), null, job({ status: 'failed', error_message: '' }), 'Import failed', true, null],
    [
      'a completed import of unsupported rooms',
      status(),
      null,
      job({ status: 'completed', unsupported_rooms: [{ room: 'Foo Poker' }, { room: 'Bar' }], parsed_hands: 0 }),
      'Not supported yet: Foo Poker, Bar',
      true,
      null,
    ],
    [
      'a completed import with hands',
      status({ synced_ago_s: 3600 }),
      null,
      job({ status: 'completed', unsupported_rooms: [{ room: 'Foo' }], parsed_hands: 3 }),
      'Synced 1 h ago',
      false,
      null,
    ],
  ])('%s', (_, s, upload, j, text, error, share) => {
    expect(statusLine(s, upload, j)).toMatchObject({ text, error, share });
  });

  it.each<[string, SyncStatus, ImportJob | null, string]>([
    [
      'a sync that got no answer',
      status({ error: "Offline (Failed to connect to 127.0.0.1 port 39481 after 0 ms: Couldn't connect to server)" }),
      null,
      UNREACHABLE,
    ],
    ["an import failed with the service's inside", status(), job({ status: 'failed', error_message: 'Traceback (most recent call last): x' }), UNAVAILABLE],
    // The program keeps a failing service's "error" as it came.
    ["a sync refused with the service's own failure", status({ error: "KeyError: 'user_id'" }), null, UNAVAILABLE],
    ['a sync the service failed by its status', status({ error: 'Quintor unavailable (500)' }), null, UNAVAILABLE],
  ])('%s reads in plain words, the technical text in the detail', (_, s, j, text) => {
    const line = statusLine(s, null, j);
    expect(line).toMatchObject({ text, error: true });
    expect([s.error, j?.error_message]).toContain(line.detail);
  });

  it.each([
    [0.24, 24],
    [0.755, 76],
    [1.7, 100],
    [-1, 0],
  ])('a share of %f fills %i per cent', (share, percent) => expect(trackPercent(share)).toBe(percent));
});

describe('folders and rooms', () => {
  it('groups the folders of a room and keeps custom folders apart', () => {
    expect(
      groupFolders([
        { room: 'Winamax', account: 'acc1', path: '/a', custom: false },
        { room: 'PokerStars', account: '', path: '/p', custom: false },
        { room: 'Winamax', account: 'acc2', path: '/b', custom: false },
        { room: 'hands', account: '', path: '/home/hands', custom: true },
        { room: 'Winamax', account: 'acc3', path: '/c', custom: true },
      ]),
    ).toEqual([
      { room: 'Winamax', accounts: ['acc1', 'acc2'], customPath: null },
      { room: 'PokerStars', accounts: [], customPath: null },
      { room: 'hands', accounts: [], customPath: '/home/hands' },
      { room: 'Winamax', accounts: ['acc3'], customPath: '/c' },
    ]);
  });

  it.each([
    ['Foo Poker', 'foopoker', true],
    ['Unknown room', 'unknownroom', true],
    ['Winamax', 'Winamax.fr', true],
    ['ACR', 'PokerStars', false],
    ['!!!', '!!!', false],
    ['', 'x', false],
  ])('sameRoom(%s, %s) is %s', (a, b, same) => {
    expect(sameRoom(a, b)).toBe(same);
    expect(sameRoom(b, a)).toBe(same);
  });

  it.each<[string, string[], ImportJob | null, string[]]>([
    [
      'adds new rooms in order',
      ['foopoker'],
      { status: 'completed', unsupported_rooms: [{ room: 'Foo Poker' }, { room: 'Bar' }, { room: 'Baz' }] },
      ['Bar', 'Baz'],
    ],
    ['adds a room once', [], { status: 'completed', unsupported_rooms: [{ room: 'Bar' }, { room: 'bar' }] }, ['Bar']],
    ['ignores a running job', [], { status: 'parsing', unsupported_rooms: [{ room: 'Bar' }] }, []],
    ['ignores no job', [], null, []],
  ])('unsupported rooms: %s', (_, list, job, added) => expect(newUnsupportedRooms(list, job)).toEqual(added));
});

describe('session figures', () => {
  const now = new Date(2026, 5, 10, 22, 0, 0).getTime() / 1000;
  const at = (day: number, hour: number) => new Date(2026, 5, day, hour, 0, 0).getTime() / 1000;
  it('finds the live session and sums today by session start', () => {
    const rows = [
      { live: true, session_start: at(10, 21), session_end: at(10, 22), hands: 12 },
      { live: true, session_start: at(10, 21), session_end: null, hands: 3 },
      { live: false, session_start: at(10, 9), session_end: at(10, 11), hands: 100 },
      { live: false, session_start: at(9, 23), session_end: at(10, 1), hands: 50 },
      { live: true, session_start: null, hands: 999 },
    ];
    expect(sessionFigures(rows, now)).toEqual({ live: { hands: 15, start: at(10, 21) }, todayHands: 112 });
  });

  it.each([[null], [{ rows: [] }], ['[]']])('answers null for %j', (reply) => expect(sessionFigures(reply, now)).toBeNull());

  it.each([
    [{ hands: 12, start: 1000 }, 1030, { hands: 12, duration: '1 min', rate: 720 }],
    [{ hands: 61, start: 0 }, 3660, { hands: 61, duration: '1h01', rate: 60 }],
  ])('the live figure of %j at %i', (live, nowSeconds, text) => expect(liveSessionText(live, nowSeconds)).toEqual(text));
});

describe('asSyncStatus', () => {
  it.each([[null], ['text'], [42], [[]]])('refuses %j', (reply) => {
    expect(asSyncStatus(reply)).toBeNull();
  });

  it('keeps what is well formed and defaults the rest', () => {
    expect(
      asSyncStatus({
        busy: 'yes',
        error: 5,
        marks_today: 'x',
        folders: [null, { room: 'W', custom: 1 }],
        synced_ago_s: 5,
        rooms_without_folder: ['PokerStars', 3],
      }),
    ).toEqual({
      api: '',
      signed_in: false,
      folders: [{ room: 'W', account: '', path: '', custom: false }],
      synced_ago_s: 5,
      busy: false,
      error: null,
      marks_today: 0,
      marks_pending: 0,
      uploads: 0,
      save_error: null,
      rooms_without_folder: ['PokerStars'],
    });
  });
});

describe('asImportJob', () => {
  it.each([[null], ['completed'], [[]], [{}], [{ status: 3 }]])('refuses %j', (raw) => {
    expect(asImportJob(raw)).toBeNull();
  });

  it('keeps what is well formed and counts the rest as absent', () => {
    const job = asImportJob({
      status: 'completed',
      total_hands: '12',
      parsed_hands: 0,
      hands_expected: Infinity,
      error_message: { text: 'x' },
      unsupported_rooms: [null, 'Foo', { room: 5 }, { room: 'Bar' }],
      beta_rooms: 'Baz',
    });
    expect(job).toEqual({
      status: 'completed',
      total_hands: null,
      parsed_hands: 0,
      hands_expected: null,
      error_message: null,
      unsupported_rooms: [{ room: 'Bar' }],
      beta_rooms: null,
    });
    // What the status line and the room list make of it.
    expect(statusLine(null, null, job).text).toBe('Not supported yet: Bar');
    expect(newUnsupportedRooms([], job)).toEqual(['Bar']);
  });
});

describe('jobHasNotices', () => {
  it.each<[string, ImportJob, boolean]>([
    ['nothing to say', { status: 'completed', parsed_hands: 10, hands_expected: 10 }, false],
    ['an unsupported room', { status: 'completed', unsupported_rooms: [{ room: 'Foo' }] }, true],
    ['a room in beta', { status: 'completed', beta_rooms: ['Bar'] }, true],
    ['hands that went missing', { status: 'completed', parsed_hands: 8, hands_expected: 10 }, true],
    ['more hands than expected', { status: 'completed', parsed_hands: 12, hands_expected: 10 }, false],
  ])('%s', (_, job, notices) => expect(jobHasNotices(job)).toBe(notices));
});
