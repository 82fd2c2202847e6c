import { expect, it } from 'vitest';
import { errorText, playerError, replyError, SOMETHING_WRONG, UNAVAILABLE, UNREACHABLE } from './errorText';

it.each<[unknown, string]>([
  [new TypeError('[selvanite] GET /api/x: connection refused'), UNAVAILABLE],
  [new SyntaxError('Unexpected token < in JSON'), UNAVAILABLE],
  [new Error('No hands in this scope'), 'No hands in this scope'],
  [new Error(''), SOMETHING_WRONG],
  ['   ', SOMETHING_WRONG],
  [null, SOMETHING_WRONG],
  [new Error('HTTPConnectionPool(host=x): Max retries exceeded'), UNAVAILABLE],
  [new Error('[Errno 111] refused'), UNAVAILABLE],
  [new Error('Errno x'), 'Errno x'],
  [new Error('Traceback (most recent call last): ...'), UNAVAILABLE],
  [new Error('DB::Exception: Memory limit'), UNAVAILABLE],
  [new Error('bad param_site_list= value'), UNAVAILABLE],
  [new Error('see http://localhost:8000/x'), UNAVAILABLE],
  [new Error('host [::1] said https://[::1]/a'), UNAVAILABLE],
  [new Error('db at 127.0.0.1 down'), UNAVAILABLE],
  [new Error('redis:6379 gone'), UNAVAILABLE],
  [new Error('port :80001 odd'), 'port :80001 odd'],
  [new Error('file C:\\Users\\me not found'), UNAVAILABLE],
  [new Error('HTTP 502'), UNAVAILABLE],
  [new Error('503 from upstream'), UNAVAILABLE],
  [new Error('upstream 504'), UNAVAILABLE],
  [new Error('the backend answered (500)'), UNAVAILABLE],
  [new Error('got 502 Bad Gateway'), UNAVAILABLE],
  [new Error('Service Unavailable'), UNAVAILABLE],
  [new Error('HTTP 404'), 'HTTP 404'],
  [new Error('Hand 500 not found'), 'Hand 500 not found'],
  [new Error('x Something went wrong on our side. Please try again.'), UNAVAILABLE],
  [new Error('Wrong app on this port'), UNAVAILABLE],
  // A program's own words for its failure.
  [new Error("'NoneType' object has no attribute 'get'"), UNAVAILABLE],
  [new Error("KeyError: 'user_id'"), UNAVAILABLE],
  [new Error("TypeError: Cannot read properties of undefined (reading 'x')"), UNAVAILABLE],
  [new Error('runtime error: invalid memory address or nil pointer dereference'), UNAVAILABLE],
  [new Error('pq: duplicate key value violates unique constraint "users_email_key"'), UNAVAILABLE],
  [new Error('ERROR: relation "hands" does not exist (SQLSTATE 42P01)'), UNAVAILABLE],
  [new Error('could not start the installer: cannot create a private folder in /tmp/x: Not a directory (os error 20)'), UNAVAILABLE],
  [new Error('  File "/srv/app.py", line 12, in handler'), UNAVAILABLE],
  [new Error('Invalid login credentials'), 'Invalid login credentials'],
  [new Error('Error in your filters'), 'Error in your filters'],
  [new Error('Too many feedbacks: wait an hour'), 'Too many feedbacks: wait an hour'],
])('%s shows "%s"', (failure, text) => {
  expect(errorText(failure)).toBe(text);
});

it('takes the caller fallback for an empty message', () => {
  expect(errorText(new Error(''), 'Failed to load hand')).toBe('Failed to load hand');
});

const REFUSED = "POST /api/feedback: Failed to connect to 127.0.0.1 port 39481 after 0 ms: Couldn't connect to server";

it.each<[string, unknown, string, string | null]>([
  ['a proxied request the service never answered', new TypeError(`[selvanite] POST /api/feedback: ${REFUSED}`), UNREACHABLE, REFUSED],
  ['one whose answer broke off', new TypeError('[selvanite] GET /api/x?y=1: GET /api/x?y=1: Recv failure'), UNREACHABLE, 'GET /api/x?y=1: Recv failure'],
  ["the program's sync text for no answer", "Offline (Couldn't connect to server)", UNREACHABLE, "Offline (Couldn't connect to server)"],
  ["the webview's own fetch failing", new TypeError('Failed to fetch'), UNREACHABLE, 'Failed to fetch'],
  [
    'a route the program does not send',
    new TypeError('[selvanite] GET /api/x: /api/x: not a route Selvanite reads'),
    UNAVAILABLE,
    '[selvanite] GET /api/x: /api/x: not a route Selvanite reads',
  ],
  [
    'a method the program does not send',
    new TypeError('[selvanite] GET /api/x: GET /api/x: method not sent'),
    UNAVAILABLE,
    '[selvanite] GET /api/x: GET /api/x: method not sent',
  ],
  [
    'a reply too large to hand over',
    new TypeError('[selvanite] GET /api/x: GET /api/x: the reply is too large'),
    UNAVAILABLE,
    '[selvanite] GET /api/x: GET /api/x: the reply is too large',
  ],
  ['a server text from inside', new Error('ECONNREFUSED 127.0.0.1:8123'), UNAVAILABLE, 'ECONNREFUSED 127.0.0.1:8123'],
  ["the service's own words", new Error('No hands in this scope'), 'No hands in this scope', null],
  ['nothing at all', new Error(''), SOMETHING_WRONG, null],
])('%s reads in plain words, the technical text kept aside', (_, failure, text, detail) => {
  expect(playerError(failure)).toEqual({ text, detail });
});

it.each<[string, number, string, string, string | null]>([
  ['a failing service, whatever its detail says', 500, '{"detail":"Please come back later","error":"boom"}', UNAVAILABLE, 'Please come back later'],
  ['a failing service without a detail', 503, '<html>busy</html>', UNAVAILABLE, 'HTTP 503'],
  ["a refusal in the service's words", 422, '{"detail":"Pick at most 12 sites"}', 'Pick at most 12 sites', null],
  ['a refusal worded by its code', 422, '{"detail":"ValidationError: site: field required"}', UNAVAILABLE, 'ValidationError: site: field required'],
  ['a refusal without words', 404, '{"detail":{"x":1}}', 'HTTP 404', null],
])('a reply of %s reads in plain words', (_, status, body, text, detail) => {
  expect(playerError(replyError(status, body))).toEqual({ text, detail });
});
