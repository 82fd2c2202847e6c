import { createHash } from 'node:crypto';
import { expect, it } from 'vitest';
import { numericUserId } from './numericUserId';

it.each([
  ['12345', '12345'],
  ['007', '007'],
  // the first 13 hex digits of SHA-256("abc") = ba7816bf8f01c
  ['abc', String(0xba7816bf8f01c)],
  [
    '11111111-1111-4111-8111-111111111111',
    String(parseInt(createHash('sha256').update('11111111-1111-4111-8111-111111111111').digest('hex').slice(0, 13), 16)),
  ],
  ['é', String(parseInt(createHash('sha256').update('é', 'utf8').digest('hex').slice(0, 13), 16))],
  ['', String(parseInt(createHash('sha256').update('').digest('hex').slice(0, 13), 16))],
])('%j is %s', async (id, expected) => {
  expect(await numericUserId(id)).toBe(expected);
});
