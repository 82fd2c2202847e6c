// The page's side of the map's drawing thread: hands a canvas over to it and sends it each new
// drawing of the tables. The page's own thread then neither paints nor lays out anything when a
// poll moves a table.
import type { MapTablesFrame, MapTablesStyle } from './mapTablesDraw';

/** A font face the drawing thread loads for itself. */
export interface MapFace {
  family: string;
  weight: string;
  /** Absolute: the thread resolves nothing against the page's address. */
  url: string;
}

export type ToMapWorker = { start: { canvas: OffscreenCanvas; style: MapTablesStyle; faces: MapFace[] } } | { frame: MapTablesFrame };

export interface MapPainter {
  paint(frame: MapTablesFrame): void;
  stop(): void;
}

/**
 * Starts drawing on the canvas, which can never again be drawn on from the page; onDrawn hears how
 * many tables each drawing shows. Null, with the reason on the console, where the browser cannot.
 */
export function startMapPainter(canvas: HTMLCanvasElement, style: MapTablesStyle, faces: MapFace[], onDrawn: (count: number) => void): MapPainter | null {
  let worker: Worker;
  try {
    const offscreen = canvas.transferControlToOffscreen();
    worker = new Worker(new URL('./mapTables.worker.ts', import.meta.url), { type: 'module' });
    const start: ToMapWorker = { start: { canvas: offscreen, style, faces } };
    worker.postMessage(start, [offscreen]);
  } catch (error) {
    console.error('[selvanite] map', error);
    return null;
  }
  worker.onmessage = ({ data }: MessageEvent<{ drawn?: unknown; error?: unknown }>) => {
    if (typeof data.drawn === 'number') onDrawn(data.drawn);
    else console.error('[selvanite] map', data.error);
  };
  worker.onerror = (event) => console.error('[selvanite] map', event.message);
  return {
    paint: (frame) => worker.postMessage({ frame } satisfies ToMapWorker),
    stop: () => worker.terminate(),
  };
}
