// What the benches of the pages' parts time: the first frame painted once a change is in place.

/** Resolves with the time of the first frame painted after `ready()` holds. */
export function frameAfter(ready: () => boolean): Promise<number> {
  return new Promise((resolve) => {
    const check = () => {
      if (!ready()) return false;
      observer.disconnect();
      // The frame that draws the change begins at the next animation frame; the task after it runs once it is painted.
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(performance.now());
        channel.port2.postMessage(null);
      });
      return true;
    };
    const observer = new MutationObserver(check);
    if (!check()) observer.observe(document.body, { childList: true, subtree: true, attributes: true });
  });
}
