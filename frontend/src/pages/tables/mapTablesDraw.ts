// Draws the open tables on the map's canvas: a rounded box per table, dimmed when observed, with
// its title cut to the box, then "Observing" and "To act" on the lines below as they apply.
import { fitText, type MapTable } from './mapTables';

/** The page's colours and font face, which the canvas cannot take from the page's style sheet. */
export interface MapTablesStyle {
  family: string;
  text: string;
  muted: string;
  accent: string;
  paper: string;
  border: string;
}

/** One drawing of the tables: the map's size in page pixels and the device pixels per page pixel. */
export interface MapTablesFrame {
  width: number;
  height: number;
  ratio: number;
  tables: MapTable[];
}

type Context = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

const FONT_PX = 11;
const LINE_PX = FONT_PX * 1.3;
const PADDING_PX = 4;
const RADIUS_PX = 4;
const OBSERVED_ALPHA = 0.55;
// Enough for every title of a long session's tables at every width the map is drawn at.
const FITS_KEPT = 2000;

/** Draws a frame; the titles already cut are kept in fits (emptied when the fonts change). */
export function drawTables(g: Context, frame: MapTablesFrame, style: MapTablesStyle, fits: Map<string, string>): void {
  const ratio = frame.ratio > 0 ? frame.ratio : 1;
  const width = Math.max(1, Math.round(frame.width * ratio));
  const height = Math.max(1, Math.round(frame.height * ratio));
  if (g.canvas.width !== width) g.canvas.width = width;
  if (g.canvas.height !== height) g.canvas.height = height;
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  g.clearRect(0, 0, frame.width, frame.height);
  g.textBaseline = 'middle';
  if (fits.size > FITS_KEPT) fits.clear();

  const line = (text: string, index: number, x: number, y: number, room: number, colour: string, weight: number) => {
    g.font = `${weight} ${FONT_PX}px ${style.family}`;
    const key = `${weight}|${room}|${text}`;
    let shown = fits.get(key);
    if (shown === undefined) {
      shown = fitText(text, room, (t) => g.measureText(t).width);
      fits.set(key, shown);
    }
    g.fillStyle = colour;
    g.fillText(shown, x, y + LINE_PX * (index + 0.5));
  };

  for (const table of frame.tables) {
    const [left, top, boxWidth, boxHeight] = table.box;
    if (!(boxWidth > 0 && boxHeight > 0)) continue;
    g.globalAlpha = table.observing ? OBSERVED_ALPHA : 1;
    // The 1 px border lies inside the box, as the page's boxes are drawn.
    g.beginPath();
    g.roundRect(left + 0.5, top + 0.5, Math.max(0, boxWidth - 1), Math.max(0, boxHeight - 1), RADIUS_PX - 0.5);
    g.fillStyle = style.paper;
    g.fill();
    g.lineWidth = 1;
    g.strokeStyle = style.border;
    g.stroke();
    g.save();
    g.beginPath();
    g.rect(left + 1, top + 1, Math.max(0, boxWidth - 2), Math.max(0, boxHeight - 2));
    g.clip();
    const x = left + 1 + PADDING_PX;
    const room = Math.max(0, boxWidth - 2 - 2 * PADDING_PX);
    line(table.title, 0, x, top + 1, room, style.text, 400);
    if (table.observing) line('Observing', 1, x, top + 1, room, style.muted, 400);
    if (table.turn) line('To act', table.observing ? 2 : 1, x, top + 1, room, style.accent, 700);
    g.restore();
  }
  g.globalAlpha = 1;
}
