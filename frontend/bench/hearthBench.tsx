// The Hearth page alone in a page, driven by scripts/bench-hearth.mjs: its settings read at once
// (bench/hearthlogStoreStub.ts), its sessions answered as the native proxy answers api_fetch.
import { createRoot, type Root } from 'react-dom/client';
import { makeApiFetch } from '../src/lib/apiTransport';
import { frameAfter } from './frames';
import { defaultSettings } from '../src/lib/goals/settings';
import { sessionsFromResults } from '../src/lib/goals/sessions';
import HearthPage from '../src/pages/hearth/HearthPage';
import { trackerView } from '../src/pages/hearth/tracker';

const pageFetch = window.fetch.bind(window);
let root: Root | null = null;

const bench = {
  /** The results reply of n sessions, a few rows each, over the last two years up to now. */
  sessionsBody(n: number): string {
    const rows = [];
    const now = Math.floor(Date.now() / 1000);
    const span = 2 * 365 * 86_400;
    for (let i = 0; i < n; i += 1) {
      const start = now - span + Math.floor((i * span) / n);
      const end = start + 1800 + (i % 50) * 60;
      for (const stake of i % 3 === 0 ? ['NL50', 'NL100'] : ['NL50'])
        rows.push({ session_start: start, session_end: end, stake, hands: 100 + (i % 400), live: false });
    }
    return JSON.stringify(rows);
  },

  /** The figures alone: the reply read into sessions and the tracker's view of them. */
  figures(body: string): number {
    const start = performance.now();
    trackerView(sessionsFromResults(JSON.parse(body)), defaultSettings(), new Date());
    return performance.now() - start;
  },

  /** From the sessions' reply handed to the page to the first frame that draws the calendar's days. */
  async page(body: string): Promise<number> {
    let release: () => void = () => undefined;
    const held = new Promise<void>((done) => (release = done));
    let repliedAt = 0;
    window.__SELVANITE__ = {
      invoke: async (name: string) => {
        if (name !== 'api_fetch') return null;
        await held;
        repliedAt = performance.now();
        return { status: 200, content_type: 'application/json', body };
      },
      listen: () => Promise.resolve(() => undefined),
      invokeRaw: () => Promise.reject(new Error('not in the bench')),
    };
    window.fetch = makeApiFetch(() => Promise.resolve(null), pageFetch);
    root?.unmount();
    root = createRoot(document.getElementById('root')!);
    root.render(<HearthPage epoch={0} rooms={[]} onRooms={() => undefined} period={{ kind: 'all' }} onPeriod={() => undefined} noHands={null} />);
    // The settings are read before the sessions answer, as a page opened again finds them.
    await new Promise<void>((done) => {
      const wait = () => (document.querySelector('[data-testid=goal-tracker]') ? done() : setTimeout(wait, 5));
      wait();
    });
    const drawn = frameAfter(() => document.querySelector('[data-testid=calendar] [data-testid=calendar-day]') !== null);
    release();
    return (await drawn) - repliedAt;
  },
};

(window as unknown as { __bench: typeof bench }).__bench = bench;
