// What a player reads for a failure: the service's own message when it speaks to the player, a
// plain sentence of what happened and what to do when the failure is the connection's or reads like
// the inside of a program (addresses, stack traces, database errors). The technical text goes with
// it as the detail, for the log and for a player who opens it.

export const UNAVAILABLE = 'Data temporarily unavailable — try again in a minute.';
export const SOMETHING_WRONG = 'Something went wrong. Please try again.';
export const UNREACHABLE = "Can't reach the Tavelrune service. Check your connection and try again.";

export interface PlayerError {
  /** One plain sentence. */
  text: string;
  /** The technical text behind it, or null when the sentence is all there is. */
  detail: string | null;
}

const FIVE_XX = '5\\d\\d';
const TECHNICAL: RegExp[] = [
  /HTTPS?ConnectionPool/i,
  /Max retries exceeded/i,
  /NewConnectionError/i,
  /Failed to establish a new connection/i,
  /Connection refused/i,
  /ECONNREFUSED|ECONNRESET|ETIMEDOUT|ENOTFOUND|EAI_AGAIN|UND_ERR|ENOENT/i,
  /WinError/i,
  /Errno \d/i,
  /socket hang up/i,
  /fetch failed/i,
  /Traceback \(most recent/i,
  /DB::Exception/i,
  /Received ClickHouse exception/i,
  /executing HTTP request/i,
  /param_[A-Za-z_]+=/i,
  /https?:\/\/(localhost|127\.0\.0\.1|0\.0\.0\.0|\[::1\])/i,
  /localhost:\d/i,
  /127\.0\.0\.1/i,
  /:(8123|8000|6379)\b/i,
  /\b[A-Za-z]:\\\\?[A-Za-z]/,
  /uvicorn|npm run dev/i,
  /Wrong app on/i,
  new RegExp(`^\\s*(HTTP\\s*)?${FIVE_XX}\\b`, 'i'),
  new RegExp(`(HTTP|status|upstream|backend)\\W{0,3}${FIVE_XX}\\b`, 'i'),
  new RegExp(`\\(${FIVE_XX}\\)`),
  new RegExp(`\\b${FIVE_XX}\\s*(Internal Server Error|Bad Gateway|Service Unavailable|Gateway Timeout)`, 'i'),
  /^\s*(Internal Server Error|Bad Gateway|Service Unavailable|Gateway Timeout)\s*$/i,
  // A program's own failure, as its language words it: exceptions and their messages (Python,
  // JavaScript, Go, Rust), database errors (PostgreSQL and its drivers), the system's error numbers.
  /\b[A-Z][A-Za-z]*(Error|Exception)\b:/,
  /\bNoneType\b|object has no attribute|object is not (subscriptable|callable|iterable)|takes \d+ positional argument/,
  /Cannot read propert(y|ies) of|is not a function|undefined is not|null pointer|nil pointer dereference|^panic:|goroutine \d/i,
  /^(pq|pg|psql|sql|sqlx|sqlalchemy|asyncpg|psycopg2?)(\.\w+)*:/i,
  /duplicate key value|violates (unique|foreign key|not-null|check|exclusion) constraint|SQLSTATE|syntax error at or near|relation "[^"]*" does not exist|column "[^"]*" does not exist/i,
  /\(os error \d+\)|No such file or directory|Not a directory|Broken pipe/i,
  /\bat [\w$.<>]+ \([^)]*:\d+:\d+\)|File "[^"]*", line \d+/,
];
const SERVICE_EXCUSES = ['Our data service is temporarily unavailable. Please try again in a minute.', 'Something went wrong on our side. Please try again.'];

export function looksTechnical(message: string): boolean {
  return SERVICE_EXCUSES.some((excuse) => message.includes(excuse)) || TECHNICAL.some((pattern) => pattern.test(message));
}

// The page transport rejects with "[selvanite] METHOD PATH: " and the program's text; the program
// says "METHOD PATH: ERROR" for an exchange that got no answer (or lost it midway), and words of
// its own for a request it would not send or a reply it would not hand over.
const TRANSPORT = /^\[selvanite\] (\S+ \S+): /;
const PROXY_REFUSALS = [
  'not a route Selvanite reads',
  'method not sent',
  'only a text body crosses',
  'the reply is too large',
  'not valid UTF-8',
  'control character',
];
// The webview's own fetch, failing to reach a host.
const BROWSER_NO_ANSWER = /^(Failed to fetch|Load failed|NetworkError when attempting to fetch resource\.?)$/;
// The native side's text for an exchange that got no answer.
const OFFLINE = 'Offline (';

/** The technical text of a failure the service never answered, or null for any other failure. */
function unanswered(failure: unknown, message: string): string | null {
  if (message.startsWith(OFFLINE)) return message;
  if (failure instanceof TypeError && BROWSER_NO_ANSWER.test(message)) return message;
  const transport = TRANSPORT.exec(message);
  if (!transport) return null;
  const rest = message.slice(transport[0].length);
  const exchange = `${transport[1]}: `;
  if (!rest.startsWith(exchange) || PROXY_REFUSALS.some((refusal) => rest.includes(refusal))) return null;
  return rest;
}

/**
 * A reply of the web service outside 200-299: its status and the text its body gave (`detail`),
 * else "HTTP" and the status. From 500 on the service failed on its side, and what it says of that
 * is its own business, never the player's.
 */
export class ReplyError extends Error {
  constructor(
    readonly status: number,
    /** The reply's own words, or null when it gave none. */
    readonly said: string | null,
  ) {
    super(said ?? `HTTP ${status}`);
    this.name = 'ReplyError';
  }
}

/** The failure of a reply outside 200-299, from its status and its body's text. */
export function replyError(status: number, body: string): ReplyError {
  let said: string | null = null;
  try {
    const parsed: unknown = JSON.parse(body);
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) {
      const detail = (parsed as Record<string, unknown>).detail;
      if (typeof detail === 'string' && detail.trim() !== '') said = detail;
    }
  } catch {
    // Not JSON: the status speaks.
  }
  return new ReplyError(status, said);
}

const messageOf = (failure: unknown) => (failure instanceof Error ? failure.message : typeof failure === 'string' ? failure : '');

/**
 * A failure of the page transport surfaces as a TypeError, an unreadable reply as a SyntaxError:
 * both mean the data did not come, not that the player did something wrong; one that never got an
 * answer says to check the connection.
 */
export function playerError(failure: unknown, fallback = SOMETHING_WRONG): PlayerError {
  const message = messageOf(failure);
  const detail = message.trim() === '' ? null : message;
  const noAnswer = unanswered(failure, message);
  if (noAnswer !== null) return { text: UNREACHABLE, detail: noAnswer };
  if (failure instanceof TypeError || failure instanceof SyntaxError) return { text: UNAVAILABLE, detail };
  if (failure instanceof ReplyError && failure.status >= 500) return { text: UNAVAILABLE, detail };
  if (detail === null) return { text: fallback, detail: null };
  return looksTechnical(message) ? { text: UNAVAILABLE, detail } : { text: message, detail: null };
}

/** The sentence of `playerError` alone. */
export const errorText = (failure: unknown, fallback = SOMETHING_WRONG): string => playerError(failure, fallback).text;
