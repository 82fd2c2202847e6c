export interface RecordedRequest {
  method: string;
  path: string;
  query: string;
  body: unknown;
  authorization: string | null;
  at: number;
}
export interface FakeHostedService {
  url: string;
  port: number;
  tables: Record<'user_viewer_prefs' | 'user_grid_settings' | 'hearthlog_settings', Array<Record<string, unknown>>>;
  requests: RecordedRequest[];
  addUser(email: string, password: string): void;
  issueCode(): string;
  userId(email: string): string | null;
  fault(prefix: string, answer?: { status?: number; body?: unknown; delayMs?: number; until?: Promise<unknown>; drop?: boolean }): void;
  close(): Promise<void>;
}
export function startFakeHostedService(options?: {
  port?: number;
  host?: string;
  tokenLifetimeSeconds?: number;
  tls?: { key: string | Buffer; cert: string | Buffer } | null;
}): Promise<FakeHostedService>;
