// A local stand-in for the hosted authentication and database service: the auth routes and the
// table routes the pages' client uses, on 127.0.0.1, with a record of every request. Given a key and
// certificate (`tls`), it answers over HTTPS, as the hosted service does.
//
//   node scripts/fake-hosted-service.mjs [--port 54321]
//
// Users: player@example.org / correct-horse (and any added with addUser). Deep-link codes: the
// codes handed out by issueCode() (a fixed "good-code" is always accepted). ID tokens: any text
// beginning "google-id-token", with any nonce.
import { createServer } from 'node:http';
import { createServer as createTlsServer } from 'node:https';
import { pathToFileURL } from 'node:url';

const encode = (value) => Buffer.from(JSON.stringify(value)).toString('base64url');

function makeToken(user, lifetimeSeconds) {
  const now = Math.floor(Date.now() / 1000);
  return `${encode({ alg: 'HS256', typ: 'JWT' })}.${encode({
    sub: user.id,
    email: user.email,
    role: 'authenticated',
    aud: 'authenticated',
    iat: now,
    exp: now + lifetimeSeconds,
  })}.c3RhbmQtaW4`;
}

function publicUser(user) {
  return {
    id: user.id,
    aud: 'authenticated',
    role: 'authenticated',
    email: user.email,
    app_metadata: { provider: user.provider ?? 'email', providers: [user.provider ?? 'email'] },
    user_metadata: {},
    created_at: '2026-01-01T00:00:00Z',
  };
}

export async function startFakeHostedService({ port = 0, host = '127.0.0.1', tokenLifetimeSeconds = 3600, tls = null } = {}) {
  const users = new Map([['player@example.org', { id: '11111111-1111-4111-8111-111111111111', email: 'player@example.org', password: 'correct-horse' }]]);
  const tokens = new Map();
  const refreshTokens = new Map();
  const codes = new Set(['good-code']);
  const tables = { user_viewer_prefs: [], user_grid_settings: [], hearthlog_settings: [] };
  const requests = [];
  const faults = new Map(); // "METHOD /path" prefix -> { status, body, delayMs, until, drop }

  const session = (user) => {
    const access_token = makeToken(user, tokenLifetimeSeconds);
    const refresh_token = `refresh-${Math.random().toString(36).slice(2)}`;
    tokens.set(access_token, user);
    refreshTokens.set(refresh_token, user);
    return {
      access_token,
      token_type: 'bearer',
      expires_in: tokenLifetimeSeconds,
      expires_at: Math.floor(Date.now() / 1000) + tokenLifetimeSeconds,
      refresh_token,
      user: publicUser(user),
    };
  };

  const send = (response, status, body, headers = {}) => {
    const text = body === undefined ? '' : JSON.stringify(body);
    response.writeHead(status, {
      'content-type': 'application/json',
      'access-control-allow-origin': '*',
      'access-control-allow-headers': '*',
      'access-control-allow-methods': 'GET, POST, PATCH, PUT, DELETE, OPTIONS',
      'access-control-expose-headers': '*',
      ...headers,
    });
    response.end(text);
  };
  const authError = (response, status, code, message) => send(response, status, { code: status, error_code: code, msg: message, message });

  const bearerUser = (request) => {
    const header = request.headers.authorization ?? '';
    return tokens.get(header.replace(/^Bearer /, '')) ?? null;
  };

  const filtersOf = (url) => {
    const filters = [];
    for (const [key, value] of url.searchParams) {
      if (key === 'select' || key === 'on_conflict') continue;
      if (value.startsWith('eq.')) filters.push([key, decodeURIComponent(value.slice(3))]);
    }
    return filters;
  };

  async function handle(request, response, body) {
    const url = new URL(request.url, 'http://stand-in');
    const path = url.pathname;
    const method = request.method;
    if (method === 'OPTIONS') return send(response, 204);

    const fault = [...faults.entries()].find(([prefix]) => `${method} ${path}${url.search}`.startsWith(prefix));
    if (fault) {
      const [, { status, body: faultBody, delayMs, until, drop }] = fault;
      if (until) await until;
      if (delayMs) await new Promise((resolve) => setTimeout(resolve, delayMs));
      if (drop) return request.socket.destroy();
      if (status) return send(response, status, faultBody ?? { message: 'stand-in fault', msg: 'stand-in fault' });
    }

    if (path === '/auth/v1/token' && method === 'POST') {
      const grant = url.searchParams.get('grant_type');
      if (grant === 'password') {
        const user = users.get(String(body?.email ?? '').toLowerCase());
        if (!user || user.password !== body?.password) return authError(response, 400, 'invalid_credentials', 'Invalid login credentials');
        return send(response, 200, session(user));
      }
      if (grant === 'pkce') {
        if (!codes.has(body?.auth_code)) return authError(response, 400, 'bad_code_verifier', 'invalid flow state, no valid flow state found');
        codes.delete(body.auth_code);
        return send(response, 200, session({ ...users.get('player@example.org'), provider: 'facebook' }));
      }
      if (grant === 'id_token') {
        if (!String(body?.id_token ?? '').startsWith('google-id-token')) return authError(response, 400, 'bad_jwt', 'Bad ID token');
        return send(response, 200, session({ ...users.get('player@example.org'), provider: 'google' }));
      }
      if (grant === 'refresh_token') {
        const user = refreshTokens.get(body?.refresh_token);
        if (!user) return authError(response, 400, 'refresh_token_not_found', 'Invalid Refresh Token: Refresh Token Not Found');
        refreshTokens.delete(body.refresh_token);
        return send(response, 200, session(user));
      }
      return authError(response, 400, 'unsupported_grant_type', 'unsupported grant type');
    }
    if (path === '/auth/v1/user' && method === 'GET') {
      const user = bearerUser(request);
      if (!user) return authError(response, 403, 'bad_jwt', 'invalid JWT: unable to parse or verify signature');
      return send(response, 200, publicUser(user));
    }
    if (path === '/auth/v1/logout' && method === 'POST') {
      const header = request.headers.authorization ?? '';
      tokens.delete(header.replace(/^Bearer /, ''));
      return send(response, 204);
    }

    const table = path.startsWith('/rest/v1/') ? path.slice('/rest/v1/'.length) : null;
    if (table && table in tables) {
      const user = bearerUser(request);
      if (!user) return send(response, 401, { code: '42501', message: 'permission denied for table ' + table });
      if (method === 'GET') {
        const filters = filtersOf(url);
        const columns = (url.searchParams.get('select') ?? '*').split(',').map((c) => c.trim());
        const rows = tables[table]
          .filter((row) => row.user_id === user.id && filters.every(([k, v]) => String(row[k]) === v))
          .map((row) => (columns[0] === '*' ? row : Object.fromEntries(columns.map((c) => [c, row[c]]))));
        if ((request.headers.accept ?? '').includes('vnd.pgrst.object')) {
          if (rows.length !== 1) return send(response, 406, { code: 'PGRST116', message: 'JSON object requested, multiple (or no) rows returned' });
          return send(response, 200, rows[0]);
        }
        return send(response, 200, rows);
      }
      if (method === 'POST') {
        const conflict = (url.searchParams.get('on_conflict') ?? '').split(',').filter(Boolean);
        for (const row of Array.isArray(body) ? body : [body]) {
          if (row.user_id !== user.id) return send(response, 403, { code: '42501', message: 'new row violates row-level security policy' });
          const at = tables[table].findIndex((r) => conflict.every((k) => r[k] === row[k]));
          if (at >= 0 && conflict.length > 0) tables[table][at] = { ...row };
          else tables[table].push({ ...row });
        }
        return send(response, 201);
      }
    }
    return send(response, 404, { message: `no route ${method} ${path}` });
  }

  const receive = (request, response) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => {
      const text = Buffer.concat(chunks).toString('utf8');
      let body = null;
      try {
        body = text ? JSON.parse(text) : null;
      } catch {
        body = text;
      }
      const url = new URL(request.url, 'http://stand-in');
      if (request.method !== 'OPTIONS') {
        requests.push({
          method: request.method,
          path: url.pathname,
          query: url.search,
          body,
          authorization: request.headers.authorization ?? null,
          at: Date.now(),
        });
      }
      handle(request, response, body).catch((error) => send(response, 500, { message: String(error) }));
    });
  };
  const server = tls ? createTlsServer(tls, receive) : createServer(receive);
  // A port it cannot listen on rejects the start (an 'error' event nobody hears would end the process).
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, resolve);
  });
  const address = server.address();
  return {
    url: `${tls ? 'https' : 'http'}://${host}:${address.port}`,
    port: address.port,
    tables,
    requests,
    addUser: (email, password) => users.set(email, { id: crypto.randomUUID(), email, password }),
    issueCode: () => {
      const code = `code-${Math.random().toString(36).slice(2)}`;
      codes.add(code);
      return code;
    },
    userId: (email) => users.get(email)?.id ?? null,
    /**
     * Makes requests starting with "METHOD /path?query" fail with a status, wait first (for a time,
     * or until a promise settles: a request held so, then answered as usual without a status), or
     * drop the connection.
     */
    fault: (prefix, answer) => (answer ? faults.set(prefix, answer) : faults.delete(prefix)),
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  const at = process.argv.indexOf('--port');
  const port = at > 0 ? Number(process.argv[at + 1]) : 54321;
  const service = await startFakeHostedService({ port });
  console.log(`hosted-service stand-in on ${service.url}`);
}
