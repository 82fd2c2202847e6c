// Column widths of the hand table, from the loaded rows: each column as wide as its widest
// content so far. Rows only ever widen a column, so scrolling never moves one; new pages are
// measured alone, so appending stays cheap however many rows are loaded.
import { COLUMN_HEADERS, type ColumnId, type RowModel } from './handCells';

/** Fixed metrics of the table's fonts (11 px body, 12 px tokens, 10 px headers), generous by a little. */
const BODY_CHAR = 6.6;
const TOKEN_CHAR = 7.6;
const HEADER_CHAR = 7.4;
const CARD = 19;
const GAP = 2;
const TOKEN_GAP = 4;
const PADDING = 24;
const BADGE = 22;
export const STRENGTH_MAX = 125;

export type Widths = Record<ColumnId, number>;

export function headerWidths(sortable: Set<ColumnId>): Widths {
  const out = {} as Widths;
  for (const [id, header] of Object.entries(COLUMN_HEADERS) as Array<[ColumnId, string]>) {
    out[id] = Math.ceil(header.length * HEADER_CHAR + PADDING + (sortable.has(id) ? 16 : 0));
  }
  return out;
}

const tokensWidth = (tokens: Array<{ text: string }>) => tokens.reduce((sum, token, i) => sum + token.text.length * TOKEN_CHAR + (i > 0 ? TOKEN_GAP : 0), 0);
const cardsWidth = (count: number) => (count > 0 ? count * CARD + (count - 1) * GAP : 0);

export function rowWidths(model: RowModel, pool: boolean): Widths {
  const positions = model.seats.filter((seat) => seat.pos !== null);
  const matchupText = positions.map((seat) => seat.pos).join(' vs ');
  const matchup = positions.length === 0 ? BODY_CHAR : matchupText.length * BODY_CHAR + (pool ? positions.length * BADGE : 0);
  const strength = Math.min(STRENGTH_MAX, Math.max(model.strength.made.length, model.strength.draws.length, model.strength.board.length + 4) * BODY_CHAR);
  const street = (cards: number, tokens: Array<{ text: string }>) => cardsWidth(cards) + (cards > 0 && tokens.length > 0 ? 6 : 0) + tokensWidth(tokens);
  const board = model.row.board.length;
  return {
    matchup: Math.ceil(matchup + PADDING),
    strength: Math.ceil(strength + PADDING),
    pf: Math.ceil(street(model.row.hole_cards.length, model.tokens.pf) + PADDING),
    flop: Math.ceil(street(Math.min(3, board), model.tokens.flop) + PADDING),
    turn: Math.ceil(street(board >= 4 ? 1 : 0, model.tokens.turn) + PADDING),
    river: Math.ceil(street(board >= 5 ? 1 : 0, model.tokens.river) + PADDING),
    result: Math.ceil(model.result.text.length * (BODY_CHAR + 0.6) + PADDING),
    date: Math.ceil(model.date.length * BODY_CHAR + PADDING),
  };
}

export function widest(a: Widths, b: Widths): Widths {
  const out = { ...a };
  for (const id of Object.keys(b) as ColumnId[]) out[id] = Math.max(a[id], b[id]);
  return out;
}
