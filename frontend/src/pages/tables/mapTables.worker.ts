// The map's drawing thread: draws the open tables on the canvas the page hands over, so that a poll
// that moves a table costs the page's own thread no drawing at all. Each drawing is answered with
// the number of tables drawn, or with what went wrong.
import { drawTables, type MapTablesFrame, type MapTablesStyle } from './mapTablesDraw';
import type { MapFace, ToMapWorker } from './mapPainter';

// What this thread's global object offers that the page's types do not describe.
interface WorkerScope {
  onmessage: ((event: MessageEvent<ToMapWorker>) => void) | null;
  postMessage(message: unknown): void;
  fonts?: { add(face: FontFace): void };
}
const scope = self as unknown as WorkerScope;

let context: OffscreenCanvasRenderingContext2D | null = null;
let style: MapTablesStyle | null = null;
let last: MapTablesFrame | null = null;
const fits = new Map<string, string>();

function draw() {
  if (!context || !style || !last) return;
  try {
    drawTables(context, last, style, fits);
    scope.postMessage({ drawn: last.tables.length });
  } catch (error) {
    scope.postMessage({ error: String(error) });
  }
}

// The page's faces, which this thread does not share: until one is in, its text is drawn in the
// fallback face, and drawn again once it is.
function loadFaces(faces: readonly MapFace[]) {
  if (!scope.fonts) {
    scope.postMessage({ error: 'this browser loads no faces for a worker: the tables are drawn in the fallback face' });
    return;
  }
  for (const { family, weight, url } of faces) {
    const face = new FontFace(family, `url(${JSON.stringify(url)})`, { weight });
    scope.fonts.add(face);
    face.load().then(
      () => {
        fits.clear();
        draw();
      },
      (error: unknown) => scope.postMessage({ error: `the face ${family} ${weight} did not load: ${String(error)}` }),
    );
  }
}

scope.onmessage = ({ data }) => {
  if ('start' in data) {
    context = data.start.canvas.getContext('2d');
    style = data.start.style;
    if (!context) scope.postMessage({ error: 'no 2D context for the map' });
    loadFaces(data.start.faces);
  } else {
    last = data.frame;
    draw();
  }
};
