import { expect, it, vi } from 'vitest';
import { platformAddress } from './config';
import { openSitePage } from './sitePages';
import { installFakeBridge, type FakeAnswer } from './testing/fakeBridge';

it.each<[string, FakeAnswer, FakeAnswer, string, string | null]>([
  ['against the API base', { ok: 'https://api.example' }, { ok: null }, '/account', 'https://api.example/account'],
  ['with a query', { ok: 'https://api.example/' }, { ok: null }, '/hands?id=4', 'https://api.example/hands?id=4'],
  ['against the platform when the base is unknown', { error: 'Command site_base not found' }, { ok: null }, '/account', `${platformAddress}/account`],
  ['and logs a refusal to open', { ok: 'https://api.example' }, { error: 'Not allowed to open url x' }, '/account', 'https://api.example/account'],
])('opens a site page %s', async (_, base, opener, path, url) => {
  const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
  const fake = installFakeBridge(window, { answers: { site_base: base, 'plugin:opener|open_url': opener } });
  await openSitePage(path);
  expect(fake.callsOf('plugin:opener|open_url').map((c) => c.args)).toEqual([{ url }]);
  if ('error' in opener) expect(error).toHaveBeenCalledWith('[appRouter] page not opened', path, opener.error);
  else expect(error).not.toHaveBeenCalled();
});
