import { renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { useOpenedOnce } from './useOpenedOnce';

describe('an overlay opened once', () => {
  it.each<[string, boolean[], boolean[]]>([
    ['never opened', [false, false], [false, false]],
    ['open from the start', [true, false, true], [true, true, true]],
    ['opened later, then closed', [false, true, false, false], [false, true, true, true]],
  ])('is mounted from its first opening on: %s', (_, opens, mounted) => {
    const { result, rerender } = renderHook(({ open }) => useOpenedOnce(open), { initialProps: { open: opens[0] } });
    const seen = [result.current];
    for (const open of opens.slice(1)) {
      rerender({ open });
      seen.push(result.current);
    }
    expect(seen).toEqual(mounted);
  });
});
