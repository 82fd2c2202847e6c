// Writes of one setting key go out one at a time, and only the newest waiting value is sent next,
// so the value the player chose last is the one stored whatever order requests would finish in.
export type KeyedWrite<T> = (key: string, value: T) => Promise<void>;

export function serialWrites<T>(write: KeyedWrite<T>): KeyedWrite<T> {
  const queues = new Map<string, { waiting: { value: T } | null; running: Promise<void> }>();
  return (key, value) => {
    const queue = queues.get(key);
    if (queue) {
      queue.waiting = { value };
      return queue.running;
    }
    const entry = { waiting: { value } as { value: T } | null, running: Promise.resolve() };
    entry.running = (async () => {
      try {
        while (entry.waiting) {
          const next = entry.waiting.value;
          entry.waiting = null;
          await write(key, next).catch(() => undefined);
        }
      } finally {
        queues.delete(key);
      }
    })();
    queues.set(key, entry);
    return entry.running;
  };
}
