// The feedback routes of the web service: the player's list, a new feedback, one screenshot.
import { playerError, replyError, type PlayerError } from '../../lib/errorText';
import { ScreenshotError } from './screenshot';

export interface FeedbackItem {
  id: string;
  createdAt: string;
  status: string;
  body: string;
  media: string[];
  reply: string;
}

export interface FeedbackRequest {
  app: 'tavelrune';
  version: string | null;
  text: string;
  images: string[];
}

export const STATUS_LABELS: Record<string, { label: string; colour: string }> = {
  new: { label: 'Received', colour: '#5c5c66' },
  planned: { label: 'Planned', colour: '#fb4e04' },
  done: { label: 'Done', colour: '#409043' },
  declined: { label: 'Not planned', colour: '#5c5c66' },
};

/** A failure with the text the page shows. */
export class FeedbackError extends Error {}

const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);
const text = (v: unknown) => (typeof v === 'string' ? v : '');
const idText = (v: unknown) => (typeof v === 'string' && v !== '' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : null);

/** An item as the service gave it, or null when it has no usable id. */
export function readItem(v: unknown): FeedbackItem | null {
  if (!isObject(v)) return null;
  const id = idText(v.id);
  if (id === null) return null;
  return {
    id,
    createdAt: text(v.createdAt),
    status: text(v.status),
    body: text(v.body),
    media: Array.isArray(v.media) ? v.media.map(idText).filter((m): m is string => m !== null) : [],
    reply: text(v.reply),
  };
}

/** The items of a list reply, first occurrence of each id only. */
export function readItems(v: unknown): FeedbackItem[] | null {
  if (!isObject(v) || !Array.isArray(v.items)) return null;
  const seen = new Set<string>();
  const items: FeedbackItem[] = [];
  for (const raw of v.items) {
    const item = readItem(raw);
    if (!item || seen.has(item.id)) continue;
    seen.add(item.id);
    items.push(item);
  }
  return items;
}

/**
 * The failure of a reply outside 2xx: what the service said (its `detail`), read as every page reads
 * a service's words, else the page's own fallback and the status in parentheses.
 */
export async function failedReply(response: Response, fallback: string): Promise<Error> {
  const failure = replyError(response.status, await response.text().catch(() => ''));
  return failure.said === null ? new FeedbackError(`${fallback} (${response.status})`) : failure;
}

/** The reply's JSON for a 2xx, else the reply's failure. Transport failures pass through. */
async function replyJson(response: Response, fallback: string): Promise<unknown> {
  if (!response.ok) throw await failedReply(response, fallback);
  try {
    return JSON.parse(await response.text());
  } catch {
    throw new FeedbackError(`${fallback} (${response.status})`);
  }
}

export async function listFeedback(signal?: AbortSignal): Promise<FeedbackItem[]> {
  const response = await fetch('/api/feedback', { signal });
  const items = readItems(await replyJson(response, 'Feedback unavailable'));
  if (!items) throw new FeedbackError(`Feedback unavailable (${response.status})`);
  return items;
}

/** Posts a feedback; answers the new item, or null when the service accepted it with an unreadable reply. */
export async function sendFeedback(request: FeedbackRequest): Promise<FeedbackItem | null> {
  const body = JSON.stringify({ app: request.app, version: request.version, text: request.text, images: request.images });
  const response = await fetch('/api/feedback', { method: 'POST', body });
  return readItem(await replyJson(response, 'Not sent'));
}

/** The address of one screenshot; the id is encoded so that it cannot add query items or cut the path. */
export const mediaAddress = (id: string) => `/api/feedback/media?id=${encodeURIComponent(id)}`;

/** One screenshot of an earlier item, as a data URL of a picture. */
export async function fetchMedia(id: string): Promise<string> {
  const response = await fetch(mediaAddress(id));
  const reply = await replyJson(response, 'Screenshot unavailable');
  if (!isObject(reply) || typeof reply.data !== 'string' || !reply.data.startsWith('data:image/')) {
    throw new FeedbackError('Screenshot unavailable');
  }
  return reply.data;
}

/** What a failure shows: the page's own texts as they are, any other failure in the player's words. */
export const failureText = (error: unknown): PlayerError =>
  error instanceof FeedbackError || error instanceof ScreenshotError ? { text: error.message, detail: null } : playerError(error);
