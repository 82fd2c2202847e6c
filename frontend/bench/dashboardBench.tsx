// The dashboard's parts alone in a page, driven by scripts/bench-dashboard.mjs: the whole dashboard
// fed a large chart reply by a stand-in fetch, and the breakdown tables fed many session rows.
import { lineClasses } from '@mui/x-charts';
import { createRoot, type Root } from 'react-dom/client';
import { BreakdownGrid } from '../src/ui/results/BreakdownGrid';
import type { ResultRow } from '../src/ui/results/breakdownTypes';
import { PlayerDashboard } from '../src/ui/results/PlayerDashboard';
import { makeApiFetch } from '../src/lib/apiTransport';
import { frameAfter } from './frames';

const pageFetch = window.fetch.bind(window);

let root: Root | null = null;
const mount = (node: React.ReactNode) => {
  root?.unmount();
  root = createRoot(document.getElementById('root')!);
  root.render(node);
};

// The lines of the chart shown (the other unit's chart waits hidden beside it).
const lines = () => document.querySelectorAll(`[data-testid=results-curve] [data-curve-unit]:not([hidden]) path.${lineClasses.line}`).length;

const bench = {
  /** A chart reply body of n points, a random walk in money and big blinds. */
  chartBody(n: number): string {
    const points = new Array(n);
    let won = 0;
    let ev = 0;
    let wosd = 0;
    for (let i = 0; i < n; i += 1) {
      won += (Math.random() - 0.49) * 2;
      ev += (Math.random() - 0.49) * 1.5;
      wosd += (Math.random() - 0.5) * 0.5;
      points[i] = {
        hand_num: i + 1,
        won,
        won_ev: ev,
        won_without_showdown: wosd,
        won_bb: won * 50,
        won_ev_bb: ev * 50,
        won_without_showdown_bb: wosd * 50,
        currency: 'USD',
      };
    }
    return JSON.stringify(points);
  },

  /** JSON.parse of the body: the fastest of three, so that the first parse's growing of the heap is not the yardstick. */
  parseTime(body: string): number {
    let fastest = Infinity;
    for (let i = 0; i < 3; i += 1) {
      const start = performance.now();
      JSON.parse(body);
      fastest = Math.min(fastest, performance.now() - start);
    }
    return fastest;
  },

  /** From the chart reply handed over to the first frame that draws its lines. */
  async curve(body: string): Promise<{ ms: number; points: string; columns: number }> {
    let repliedAt = 0;
    // The bench's own garbage (the yardstick's parses) is collected before the clock starts.
    (window as { gc?: () => void }).gc?.();
    // The reply reaches the page as the native proxy's answer to api_fetch, its body a text.
    window.__SELVANITE__ = {
      invoke: (name: string, args: unknown) => {
        const path = (args as { path?: string }).path ?? '';
        const chart = name === 'api_fetch' && path.startsWith('/api/hand-stats/chart');
        if (chart) repliedAt = performance.now();
        return Promise.resolve({ status: 200, content_type: 'application/json', body: chart ? body : '[]' });
      },
      listen: () => Promise.resolve(() => undefined),
      invokeRaw: () => Promise.reject(new Error('not in the bench')),
    };
    window.fetch = makeApiFetch(() => Promise.resolve(null), pageFetch);
    const drawn = frameAfter(() => lines() > 0);
    mount(
      <PlayerDashboard
        scope={{ variant: 'CASH_NLHE', tableSizes: '6', sites: '', timeRange: '', epoch: 0, firstTab: 'stakes', tabKey: 'bench' }}
        onTotal={() => undefined}
      />,
    );
    const at = await drawn;
    const curve = document.querySelector('[data-testid=results-curve]')!;
    const svg = curve.querySelector('svg')!;
    return { ms: at - repliedAt, points: curve.getAttribute('data-points') ?? '', columns: svg.clientWidth };
  },

  /** A click on an element to the frame that shows its effect. */
  async click(selector: string): Promise<number> {
    const target = document.querySelector<HTMLElement>(selector)!;
    // What a legend click or a unit switch changes: the lines drawn, the unit, the legend's state.
    const state = () => {
      const curve = document.querySelector('[data-testid=results-curve]')!;
      const pressed = [...curve.querySelectorAll('[aria-pressed]')].map((e) => e.getAttribute('aria-pressed')).join();
      return `${curve.getAttribute('data-points')}|${curve.getAttribute('data-unit')}|${lines()}|${pressed}`;
    };
    const before = state();
    const start = performance.now();
    const drawn = frameAfter(() => state() !== before);
    target.click();
    return (await drawn) - start;
  },

  grid(n: number) {
    const rows: ResultRow[] = [];
    const first = 1_600_000_000;
    for (let i = 0; i < n; i += 1) {
      const start = first + i * 7200;
      const stakes = i % 3 === 0 ? ['NL50', 'NL100'] : ['NL50'];
      for (const stake of stakes)
        rows.push({
          session_start: start,
          session_end: start + 3000 + (i % 40) * 60,
          stake,
          site: 'Winamax',
          hands: 50 + (i % 300),
          won: (i % 17) - 8,
          won_bb: ((i % 17) - 8) * 100,
          won_ev_bb: (i % 13) - 6,
          vpip: 22,
          pfr: 18,
          currency: 'USD',
        });
    }
    mount(
      <BreakdownGrid
        stakeRows={[]}
        stackRows={[]}
        sessionRows={rows}
        tournament={false}
        firstTab="stakes"
        tabKey="bench"
        pickedId={null}
        drawerId={null}
        onPick={() => undefined}
        onHands={() => undefined}
        stickyTop={0}
      />,
    );
  },

  /** From a click to the frame that shows the tree table's rows changed. */
  async tableClick(selector: string): Promise<number> {
    const target = document.querySelector<HTMLElement>(selector)!;
    const firstRow = () => document.querySelector('[data-testid=tree-row]:nth-child(2)')?.getAttribute('data-id') ?? null;
    const before = `${firstRow()}|${document.querySelectorAll('[data-testid=tree-row]').length}`;
    const start = performance.now();
    const drawn = frameAfter(() => `${firstRow()}|${document.querySelectorAll('[data-testid=tree-row]').length}` !== before);
    target.click();
    return (await drawn) - start;
  },
};

(window as unknown as { __bench: typeof bench }).__bench = bench;
