// The drawer's pages as the service gives them: where the next one starts and whether there is one.
import { describe, expect, it } from 'vitest';
import { readDrawerPage } from './useSpotHands';

const hand = (id: string) => ({ hand_id: id });

describe("the drawer's pages", () => {
  it.each([
    { name: 'the given next offset', reply: { hands: [hand('a'), hand('b')], has_more: true, next_offset: 7 }, offset: 0, next: 7, more: true },
    { name: 'past the hands received without one', reply: { hands: [hand('a'), hand('b')], has_more: true }, offset: 4, next: 6, more: true },
    { name: 'no more when the service says so', reply: { hands: [hand('a')], has_more: false, next_offset: 9 }, offset: 8, next: 9, more: false },
    { name: '"more" without progress as the end', reply: { hands: [hand('a')], has_more: true, next_offset: 2 }, offset: 2, next: 2, more: false },
    { name: 'a backward offset as the end', reply: { hands: [], has_more: true, next_offset: -5 }, offset: 3, next: 3, more: false },
    { name: 'an absent list as no hands', reply: { has_more: true }, offset: 5, next: 5, more: false },
    { name: 'a reply of the wrong shape as nothing', reply: ['x'], offset: 0, next: 0, more: false },
  ])('reads $name', ({ reply, offset, next, more }) => {
    const page = readDrawerPage(reply, offset);
    expect([page.nextOffset, page.more]).toEqual([next, more]);
  });

  it('keeps only hands with an id', () => {
    expect(readDrawerPage({ hands: [hand('a'), { hand_id: '' }, 3, null, hand('b')] }, 0).hands.map((h) => h.hand_id)).toEqual(['a', 'b']);
  });
});
