import { act } from '@testing-library/react';
import { beforeEach, expect, it, vi } from 'vitest';
import { freshSupabase } from '../testing/freshSupabase';
import { currentUser, onUserChange } from './currentUser';
import { authError, type FakeSupabase } from './testing/fakeSupabase';

vi.mock('./supabase', () => import('../testing/supabaseStub').then((m) => m.supabaseModule));

let hosted: FakeSupabase;
beforeEach(() => {
  hosted = freshSupabase();
});

it('shares one lookup among callers and then answers from its cache', async () => {
  hosted.session = { access_token: 't', user: { id: 'u1' } };
  const users = await Promise.all([currentUser(), currentUser(), currentUser()]);
  expect(users.map((u) => u?.id)).toEqual(['u1', 'u1', 'u1']);
  await currentUser();
  expect(hosted.requests.map((r) => r.op)).toEqual(['getSession']);
});

it('asks the service when no session is stored, and answers none quietly on a refusal', async () => {
  const debug = vi.spyOn(console, 'debug').mockImplementation(() => undefined);
  await expect(currentUser()).resolves.toBeNull();
  expect(hosted.requests.map((r) => r.op)).toEqual(['getSession', 'getUser']);
  expect(debug).toHaveBeenCalledWith('[currentUser] getUser (repli) sans session:', 'Auth session missing!');
});

it('fails when the session cannot be read, and tries again next time', async () => {
  const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
  hosted.refuse.getSession = authError('storage unreadable');
  await expect(currentUser()).rejects.toMatchObject({ message: 'storage unreadable' });
  expect(error).toHaveBeenCalledWith('[currentUser] getSession a echoue | Error:', 'storage unreadable', expect.anything());
  hosted.refuse.getSession = undefined;
  hosted.session = { access_token: 't', user: { id: 'u1' } };
  await expect(currentUser()).resolves.toMatchObject({ id: 'u1' });
});

it('tells listeners when the user changes, not when the same user refreshes', async () => {
  const calls = vi.fn();
  const end = onUserChange(calls);
  await act(async () => hosted.signIn({ id: 'u1' }, 'a'));
  await act(async () => hosted.signIn({ id: 'u1' }, 'b'));
  await act(async () => hosted.signOutNow());
  await act(async () => hosted.signOutNow());
  await act(async () => hosted.signIn({ id: 'u2' }));
  expect(calls).toHaveBeenCalledTimes(3);
  await expect(currentUser()).resolves.toMatchObject({ id: 'u2' });
  end();
  await act(async () => hosted.signIn({ id: 'u3' }));
  expect(calls).toHaveBeenCalledTimes(3);
});
