// An in-memory stand-in for the hosted-service client, with the operations the pages use.
// Failures and delays are scripted per operation; every request is recorded.
type Row = Record<string, unknown>;
type AuthListener = (event: string, session: FakeSession | null) => void;

export interface FakeUser {
  id: string;
  email?: string;
}
export interface FakeSession {
  access_token: string;
  user: FakeUser;
}
export interface FakeError {
  name: string;
  message: string;
  /** The HTTP status a table request answers with (403 unless given). */
  status?: number;
}

export const authError = (message: string, name = 'AuthApiError'): FakeError => ({ name, message });

export class FakeSupabase {
  session: FakeSession | null = null;
  tables: Record<string, Row[]> = { user_viewer_prefs: [], user_grid_settings: [], hearthlog_settings: [] };
  requests: Array<{ op: string; table?: string; detail?: unknown }> = [];
  /** Scripted refusals by operation ("getSession", "getUser", "select:TABLE", "upsert:TABLE", "signInWithPassword", …). */
  refuse: Record<string, FakeError | undefined> = {};
  /** Scripted throws (network failures) by operation. */
  crash: Record<string, Error | undefined> = {};
  /** Runs before an operation answers; a test can hold it back to reorder answers. */
  before: (op: string, detail?: unknown) => Promise<void> | void = () => undefined;
  /** Refuses single requests, chosen by operation and detail (the filters of a select). */
  refuseIf: (op: string, detail?: unknown) => FakeError | undefined = () => undefined;
  private listeners = new Set<AuthListener>();

  signIn(user: FakeUser, token = `token-${user.id}`): void {
    this.session = { access_token: token, user };
    this.fire('SIGNED_IN');
  }

  signOutNow(): void {
    this.session = null;
    this.fire('SIGNED_OUT');
  }

  fire(event: string): void {
    for (const listener of [...this.listeners]) listener(event, this.session);
  }

  listenerCount(): number {
    return this.listeners.size;
  }

  private async step(op: string, detail?: unknown): Promise<FakeError | null> {
    this.requests.push({ op, detail });
    await this.before(op, detail);
    const crash = this.crash[op];
    if (crash) throw crash;
    return this.refuseIf(op, detail) ?? this.refuse[op] ?? null;
  }

  auth = {
    getSession: async () => {
      const error = await this.step('getSession');
      return error ? { data: { session: null }, error } : { data: { session: this.session }, error: null };
    },
    getUser: async () => {
      const error = await this.step('getUser');
      if (error) return { data: { user: null }, error };
      if (!this.session) return { data: { user: null }, error: authError('Auth session missing!', 'AuthSessionMissingError') };
      return { data: { user: this.session.user }, error: null };
    },
    onAuthStateChange: (listener: AuthListener) => {
      this.listeners.add(listener);
      queueMicrotask(() => listener('INITIAL_SESSION', this.session));
      return { data: { subscription: { unsubscribe: () => this.listeners.delete(listener) } } };
    },
    signInWithPassword: async (credentials: { email: string; password: string }) => {
      const error = await this.step('signInWithPassword', credentials);
      if (error) return { data: { session: null }, error };
      this.signIn({ id: 'user-1', email: credentials.email });
      return { data: { session: this.session }, error: null };
    },
    signInWithOAuth: async (options: { provider: string; options: { redirectTo: string; skipBrowserRedirect: boolean } }) => {
      const error = await this.step('signInWithOAuth', options);
      if (error) return { data: { url: null }, error };
      return { data: { url: `https://hosted.example/auth/v1/authorize?provider=${options.provider}` }, error: null };
    },
    exchangeCodeForSession: async (code: string) => {
      const error = await this.step('exchangeCodeForSession', code);
      if (error) return { data: { session: null }, error };
      this.signIn({ id: 'user-1', email: 'player@example.org' });
      return { data: { session: this.session }, error: null };
    },
    signInWithIdToken: async (credentials: { provider: string; token: string; nonce: string }) => {
      const error = await this.step('signInWithIdToken', credentials);
      if (error) return { data: { session: null }, error };
      this.signIn({ id: 'user-1', email: 'player@example.org' });
      return { data: { session: this.session }, error: null };
    },
    signOut: async () => {
      const error = await this.step('signOut');
      if (error) return { error };
      this.signOutNow();
      return { error: null };
    },
  };

  from(table: string) {
    // The query builder below has a `this` of its own.
    // eslint-disable-next-line @typescript-eslint/no-this-alias
    const fake = this;
    const filters: Array<[string, unknown]> = [];
    let columns = '*';
    let limit = Infinity;
    const matching = () => (fake.tables[table] ?? []).filter((row) => filters.every(([k, v]) => row[k] === v)).slice(0, limit);
    const pick = (row: Row) =>
      columns === '*' ? structuredClone(row) : Object.fromEntries(columns.split(',').map((c) => [c.trim(), structuredClone(row[c.trim()])]));
    const run = async (single: boolean) => {
      const error = await fake.step(`select:${table}`, { filters: [...filters] });
      if (error) return { data: null, error };
      const rows = matching().map(pick);
      if (single) return { data: rows[0] ?? null, error: null };
      return { data: rows, error: null };
    };
    const query = {
      eq(column: string, value: unknown) {
        filters.push([column, value]);
        return query;
      },
      limit(count: number) {
        limit = count;
        return query;
      },
      maybeSingle: () => run(true),
      then<A, B>(resolve: (v: { data: Row[] | null; error: FakeError | null }) => A, reject?: (e: unknown) => B) {
        return (run(false) as Promise<{ data: Row[] | null; error: FakeError | null }>).then(resolve, reject);
      },
    };
    return {
      select(cols: string) {
        columns = cols;
        return query;
      },
      upsert: async (row: Row, options: { onConflict: string }) => {
        const error = await fake.step(`upsert:${table}`, structuredClone(row));
        // A refusal comes with the service's status, as the table client reports it.
        if (error) return { error, status: error.status ?? 403 };
        const keys = options.onConflict.split(',');
        const rows = (fake.tables[table] ??= []);
        const at = rows.findIndex((r) => keys.every((k) => r[k] === row[k]));
        if (at >= 0) rows[at] = structuredClone(row);
        else rows.push(structuredClone(row));
        return { error: null };
      },
    };
  }
}
