import { describe, expect, it } from 'vitest';
import { fit_scale } from './ShrinkToFit';

describe('the scale of content in its room', () => {
  it.each([
    ['narrower content keeps its size', 246, 120, 1],
    ['content as wide as the room keeps its size', 246, 246, 1],
    ['wider content is drawn smaller to the room', 246, 318, 246 / 318],
    ['a room not laid out yet scales nothing', 0, 318, 1],
    ['content not laid out yet scales nothing', 246, 0, 1],
  ])('%s', (_, room, width, scale) => expect(fit_scale(room, width)).toBeCloseTo(scale, 10));
});
