import { resetCurrentUserForTests } from '../lib/currentUser';
import { resetGridSettingsForTests } from '../lib/gridSettings';
import { resetPendingSettingsForTests } from '../lib/pendingSettings';
import { FakeSupabase } from '../lib/testing/fakeSupabase';
import { stub } from './supabaseStub';

/** A new, empty service and forgotten caches; a given error makes the client fail to be made. */
export function freshSupabase(options: { creationError?: Error } = {}): FakeSupabase {
  stub.current = new FakeSupabase();
  stub.creationError = options.creationError ?? null;
  resetCurrentUserForTests();
  resetGridSettingsForTests();
  resetPendingSettingsForTests();
  return stub.current;
}
