import { useLayoutEffect, useRef, useState, type RefObject } from 'react';

/**
 * The width of an element, followed as it is resized: the element given, or a fresh ref's.
 * Measured before the first paint, so nothing is drawn at width 0 first.
 */
export function useElementWidth<T extends HTMLElement>(given?: RefObject<T | null>): [RefObject<T | null>, number] {
  const own = useRef<T>(null);
  const ref = given ?? own;
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    setWidth(element.clientWidth);
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => setWidth(element.clientWidth));
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref]);
  return [ref, width];
}
