// The open tables as the map draws them: each table's box in map pixels and what it says, which
// table lies under a point, and a title cut to the width it is drawn in.
import { placeOnMap, type Bounds, type ViewTable } from './tablesView';

export interface MapTable {
  /** Left, top, width and height in map pixels. */
  box: [number, number, number, number];
  title: string;
  /** Seated but not playing: the box is dimmed and says "Observing". */
  observing: boolean;
  /** The table waits on the player: the box says "To act". */
  turn: boolean;
}

export function mapTables(tables: readonly ViewTable[], bounds: Bounds, scale: number): MapTable[] {
  return tables.map((table) => {
    const { left, top, width, height } = placeOnMap(table.rect, bounds, scale);
    return { box: [left, top, width, height], title: table.title, observing: table.playing === false, turn: table.turn };
  });
}

/** The table drawn on top at a point of the map: the last one there, as the later are drawn over the earlier. */
export function tableAt(tables: readonly MapTable[], x: number, y: number): MapTable | null {
  for (let i = tables.length - 1; i >= 0; i -= 1) {
    const [left, top, width, height] = tables[i].box;
    if (x >= left && x < left + width && y >= top && y < top + height) return tables[i];
  }
  return null;
}

const ELLIPSIS = '…';

/** The text as it fits a width: whole, or the longest start that fits with an ellipsis, or nothing. */
export function fitText(text: string, width: number, measure: (text: string) => number): string {
  if (measure(text) <= width) return text;
  if (measure(ELLIPSIS) > width) return '';
  // The longest start that fits, by halving: the width of a start grows with its length.
  let fits = 0;
  let fails = text.length;
  while (fails - fits > 1) {
    const mid = (fits + fails) >> 1;
    if (measure(text.slice(0, mid).trimEnd() + ELLIPSIS) <= width) fits = mid;
    else fails = mid;
  }
  return text.slice(0, fits).trimEnd() + ELLIPSIS;
}
