// The sync status the native side answers, and what the footer and the popover make of it.
import { playerError } from './errorText';
import { finite, isRecord } from './shape';
export interface SyncFolder {
  room: string;
  account: string;
  path: string;
  custom: boolean;
}

export interface SyncStatus {
  api: string;
  signed_in: boolean;
  folders: SyncFolder[];
  synced_ago_s: number | null;
  busy: boolean;
  error: string | null;
  marks_today: number;
  marks_pending: number;
  uploads: number;
  /** A sentence while the program could not save the player's settings or marks to disk. */
  save_error: string | null;
  /** Rooms of the open tables whose hand histories no listed folder holds. */
  rooms_without_folder: string[];
}

export interface UploadProgress {
  status: 'uploading' | 'failed';
  bytesSent: number;
  bytesTotal: number;
  filesUploaded: number;
  totalFiles: number;
  currentBatch?: number;
  totalBatches?: number;
  message?: string;
}

export interface ImportJob {
  status: string;
  total_hands?: number | null;
  parsed_hands?: number | null;
  hands_expected?: number | null;
  error_message?: string | null;
  unsupported_rooms?: Array<{ room: string }> | null;
  beta_rooms?: string[] | null;
}

/** A finished job worth keeping in view: rooms not (fully) supported, or hands that went missing. */
export function jobHasNotices(job: ImportJob): boolean {
  return (job.unsupported_rooms?.length ?? 0) > 0 || (job.beta_rooms?.length ?? 0) > 0 || (job.hands_expected ?? 0) > (job.parsed_hands ?? 0);
}

/** Takes a reply as a status only when it has the shape of one; anything else is ignored. */
export function asSyncStatus(reply: unknown): SyncStatus | null {
  if (!reply || typeof reply !== 'object' || Array.isArray(reply)) return null;
  const r = reply as Record<string, unknown>;
  const text = (v: unknown) => (typeof v === 'string' ? v : '');
  const folders = Array.isArray(r.folders)
    ? r.folders
        .filter((f): f is Record<string, unknown> => !!f && typeof f === 'object')
        .map((f) => ({ room: text(f.room), account: text(f.account), path: text(f.path), custom: f.custom === true }))
    : [];
  const count = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
  return {
    api: typeof r.api === 'string' ? r.api : '',
    signed_in: r.signed_in === true,
    folders,
    synced_ago_s: typeof r.synced_ago_s === 'number' ? r.synced_ago_s : null,
    busy: r.busy === true,
    error: typeof r.error === 'string' ? r.error : null,
    marks_today: count(r.marks_today),
    marks_pending: count(r.marks_pending),
    uploads: count(r.uploads),
    save_error: typeof r.save_error === 'string' ? r.save_error : null,
    rooms_without_folder: Array.isArray(r.rooms_without_folder) ? r.rooms_without_folder.filter((v): v is string => typeof v === 'string') : [],
  };
}

/** Takes the service's import job only when it has a status; members of the wrong shape count as absent. */
export function asImportJob(raw: unknown): ImportJob | null {
  if (!isRecord(raw) || typeof raw.status !== 'string') return null;
  const rooms = Array.isArray(raw.unsupported_rooms)
    ? raw.unsupported_rooms.flatMap((entry: unknown) => (isRecord(entry) && typeof entry.room === 'string' ? [{ room: entry.room }] : []))
    : null;
  return {
    status: raw.status,
    total_hands: finite(raw.total_hands),
    parsed_hands: finite(raw.parsed_hands),
    hands_expected: finite(raw.hands_expected),
    error_message: typeof raw.error_message === 'string' ? raw.error_message : null,
    unsupported_rooms: rooms,
    beta_rooms: Array.isArray(raw.beta_rooms) ? raw.beta_rooms.filter((room): room is string => typeof room === 'string') : null,
  };
}

export function formatAgo(seconds: number): string {
  if (seconds < 60) return 'just now';
  const m = Math.floor(seconds / 60);
  if (m < 60) return `${m} min ago`;
  const h = Math.floor(m / 60);
  if (h < 24) return `${h} h ago`;
  return `${Math.floor(h / 24)} d ago`;
}

export function formatDuration(seconds: number): string {
  const m = Math.floor(seconds / 60);
  if (m < 60) return `${m} min`;
  return `${Math.floor(m / 60)}h${String(m % 60).padStart(2, '0')}`;
}

export interface StatusLine {
  text: string;
  error: boolean;
  /** 0..1 when the line carries a share. */
  share: number | null;
  /** The technical text behind an error line, for its tooltip. */
  detail?: string | null;
}

/** An error line in the player's words. */
const errorLine = (failure: string, fallback?: string): StatusLine => ({ ...playerError(failure, fallback), error: true, share: null });

export function syncText(status: SyncStatus | null): StatusLine {
  // Whatever the sync does, settings that are not on disk are lost at the next start.
  if (status?.save_error) return errorLine(status.save_error);
  if (status?.busy) return { text: 'Syncing…', error: false, share: null };
  if (status?.error) return errorLine(status.error);
  if (status && status.synced_ago_s !== null) return { text: `Synced ${formatAgo(status.synced_ago_s)}`, error: false, share: null };
  return { text: 'Not synced', error: false, share: null };
}

const ACTIVE_JOB = new Set(['queued', 'uploading', 'scanning', 'parsing', 'building_stats', 'deleting']);

export const SETTINGS_WAITING = "Some of your settings are not saved yet: the service can't be reached. They are saved as soon as it answers.";

export function statusLine(status: SyncStatus | null, upload: UploadProgress | null, job: ImportJob | null, settingsWaiting = 0): StatusLine {
  if (upload?.status === 'uploading') {
    const share = upload.bytesTotal !== 0 ? upload.bytesSent / upload.bytesTotal : upload.filesUploaded / Math.max(1, upload.totalFiles);
    return { text: 'Uploading', error: false, share };
  }
  if (upload?.status === 'failed') return { text: upload.message ?? '', error: true, share: null };
  if (job && ACTIVE_JOB.has(job.status)) {
    const parsed = job.parsed_hands ?? 0;
    const total = (job.total_hands ?? 0) >= parsed ? (job.total_hands ?? 0) : 0;
    if (total !== 0) return { text: `Importing hands · ${parsed} / ${total}`, error: false, share: parsed / total };
    return { text: parsed !== 0 ? `Importing hands · ${parsed}` : 'Importing hands', error: false, share: null };
  }
  if (job?.status === 'failed') return errorLine(job.error_message ?? '', 'Import failed');
  const unsupported = job?.unsupported_rooms ?? [];
  if (job?.status === 'completed' && unsupported.length > 0 && !job.parsed_hands) {
    return { text: `Not supported yet: ${unsupported.map((r) => r.room).join(', ')}`, error: true, share: null };
  }
  if (settingsWaiting > 0) return { text: SETTINGS_WAITING, error: true, share: null };
  return syncText(status);
}

/** The filled share of the progress track, in whole per cent. */
export const trackPercent = (share: number) => Math.round(100 * Math.min(1, Math.max(0, share)));

export interface FolderGroup {
  room: string;
  accounts: string[];
  customPath: string | null;
}

export function groupFolders(folders: SyncFolder[]): FolderGroup[] {
  const groups: FolderGroup[] = [];
  for (const folder of folders) {
    const joined = folder.custom ? undefined : groups.find((g) => g.room === folder.room && g.customPath === null);
    if (joined) {
      if (folder.account !== '') joined.accounts.push(folder.account);
      continue;
    }
    groups.push({ room: folder.room, accounts: folder.account !== '' ? [folder.account] : [], customPath: folder.custom ? folder.path : null });
  }
  return groups;
}

const roomWord = (name: string) => name.toLowerCase().replace(/[^a-z0-9]/g, '');

export function sameRoom(a: string, b: string): boolean {
  const x = roomWord(a);
  const y = roomWord(b);
  return x !== '' && y !== '' && (x.includes(y) || y.includes(x));
}

/** The rooms of a completed job that the list does not hold yet, in their order. */
export function newUnsupportedRooms(list: string[], job: ImportJob | null): string[] {
  if (job?.status !== 'completed') return [];
  const added: string[] = [];
  for (const { room } of job.unsupported_rooms ?? []) {
    if (typeof room !== 'string') continue;
    if (![...list, ...added].some((known) => sameRoom(known, room))) added.push(room);
  }
  return added;
}

export interface SessionRow {
  live?: boolean | null;
  session_start?: number | null;
  session_end?: number | null;
  hands?: number | null;
}

export interface SessionFigures {
  live: { hands: number; start: number } | null;
  todayHands: number;
}

const localDate = (unixSeconds: number) => {
  const d = new Date(unixSeconds * 1000);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};

/** The running session and today's hands from the rows of the results route; null for a non-list. */
export function sessionFigures(rows: unknown, nowSeconds: number): SessionFigures | null {
  if (!Array.isArray(rows)) return null;
  const list = rows.filter((r): r is SessionRow => !!r && typeof r === 'object');
  const hands = (r: SessionRow) => (typeof r.hands === 'number' ? r.hands : 0);
  const liveRows = list.filter((r) => r.live && typeof r.session_start === 'number');
  const live = liveRows.length > 0 ? { hands: liveRows.reduce((s, r) => s + hands(r), 0), start: liveRows[0].session_start! } : null;
  const sessions = new Map<number, number>();
  for (const r of list) {
    if (typeof r.session_start !== 'number' || typeof r.session_end !== 'number') continue;
    sessions.set(r.session_start, (sessions.get(r.session_start) ?? 0) + hands(r));
  }
  const today = localDate(nowSeconds);
  let todayHands = 0;
  for (const [start, count] of sessions) if (localDate(start) === today) todayHands += count;
  return { live, todayHands };
}

export function liveSessionText(live: { hands: number; start: number }, nowSeconds: number) {
  const duration = Math.max(60, nowSeconds - live.start);
  return { hands: live.hands, duration: formatDuration(duration), rate: Math.round(live.hands / (duration / 3600)) };
}
