// Puts the in-memory hosted service behind getSupabase for a unit test file:
//   vi.mock('…/lib/supabase', () => import('…/testing/supabaseStub').then((m) => m.supabaseModule));
// (This module must not import anything that imports the client itself.)
import { FakeSupabase } from '../lib/testing/fakeSupabase';

export const stub = { current: new FakeSupabase(), creationError: null as Error | null };

export const supabaseModule = {
  getSupabase: () => {
    if (stub.creationError) throw stub.creationError;
    return stub.current;
  },
  accessToken: async () => stub.current.session?.access_token ?? null,
};
