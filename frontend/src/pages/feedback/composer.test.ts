import { describe, expect, it } from 'vitest';
import { imagesAfterSend, textAfterSend } from './composer';

describe('the composer after a send', () => {
  it.each([
    ['nothing typed since', 'bug in the lobby', 'bug in the lobby', ''],
    ['words typed after the sent text', 'bug in the lobby\nand the cashier too', 'bug in the lobby', 'and the cashier too'],
    ['the sent text edited meanwhile', 'bug in the big lobby', 'bug in the lobby', 'bug in the big lobby'],
    ['everything deleted meanwhile', '', 'bug', ''],
  ])('keeps the text with %s', (_, now, sent, left) => {
    expect(textAfterSend(now, sent)).toBe(left);
  });

  it('keeps the screenshots added since, once each', () => {
    expect(imagesAfterSend(['a', 'b', 'a', 'c'], ['a', 'b'])).toEqual(['a', 'c']);
  });
});
