// The text a data page shows for a failed load: the service's own message when it speaks to the
// player, a calm "try again" when the failure is the network's or reads like the inside of a
// server (addresses, stack traces, database errors), which means nothing to a player.

export const UNAVAILABLE = 'Data temporarily unavailable — try again in a minute.';
export const SOMETHING_WRONG = 'Something went wrong. Please try again.';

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
];
const SERVICE_EXCUSES = ['Our data service is temporarily unavailable. Please try again in a minute.', 'Something went wrong on our side. Please try again.'];

export function looksTechnical(message: string): boolean {
  return SERVICE_EXCUSES.some((excuse) => message.includes(excuse)) || TECHNICAL.some((pattern) => pattern.test(message));
}

/**
 * A failure of the page transport surfaces as a TypeError, an unreadable reply as a SyntaxError:
 * both mean the data did not come, not that the player did something wrong.
 */
export function errorText(failure: unknown, fallback = SOMETHING_WRONG): string {
  if (failure instanceof TypeError || failure instanceof SyntaxError) return UNAVAILABLE;
  const message = failure instanceof Error ? failure.message : typeof failure === 'string' ? failure : '';
  if (message.trim() === '') return fallback;
  return looksTechnical(message) ? UNAVAILABLE : message;
}
