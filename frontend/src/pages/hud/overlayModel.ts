// What the overlay page draws, as plain data: the payload read defensively, the points of panels,
// cards and the hands box in shares of the table area, and the opponent window's target.
import {
  clean_rows,
  DEFAULT_ROWS,
  finite,
  isRecord,
  popup_kind,
  popup_target,
  read_definition,
  read_seat,
  type HudDefinition,
  type PopupTarget,
  type Seat,
} from '../../lib/hud/model';

export type Point = [number, number];

export interface RecentHand {
  id: string;
  cards: unknown;
  pot_bb: number | null;
}

export interface OverlayTable {
  site: string;
  max_seats: number;
  hud: unknown;
  variant?: string;
  reference: Record<string, unknown>;
  hand: string | null;
  hands: RecentHand[];
  seats: Seat[];
}

export interface OverlayState {
  table: OverlayTable | null;
  layout: Record<string, unknown>;
  definitions: HudDefinition[];
  marked: string[];
  cardPoints: unknown[] | null;
  active: boolean;
  spill: number;
}

export const HANDS_BOX = 99;
export const HANDS_BOX_POINT: Point = [0.02, 0.8];
export const NEW_HAND_MS = 8000;

export const EMPTY_STATE: OverlayState = {
  table: null,
  layout: {},
  definitions: [],
  marked: [],
  cardPoints: null,
  active: false,
  spill: 0,
};

/** Hand ids travel as texts (the native side keeps marks as texts); a number is written as one. */
const handId = (value: unknown): string | null =>
  typeof value === 'string' && value !== '' ? value : typeof value === 'number' && Number.isFinite(value) ? String(value) : null;

function readTable(raw: unknown): OverlayTable | null {
  if (!isRecord(raw)) return null;
  const seats = finite(raw.max_seats);
  return {
    site: typeof raw.site === 'string' ? raw.site : '',
    max_seats: seats !== null && Number.isInteger(seats) && seats > 0 ? seats : 6,
    hud: raw.hud,
    ...(typeof raw.variant === 'string' ? { variant: raw.variant } : {}),
    reference: isRecord(raw.reference) ? raw.reference : {},
    hand: handId(raw.hand),
    hands: (Array.isArray(raw.hands) ? raw.hands : []).filter(isRecord).flatMap((h) => {
      const id = handId(h.id);
      return id === null ? [] : [{ id, cards: h.cards, pot_bb: finite(h.pot_bb) }];
    }),
    seats: (Array.isArray(raw.seats) ? raw.seats : []).map(read_seat).filter((s): s is Seat => s !== null),
  };
}

/** A payload with any member missing or mistyped: what is usable is kept, the rest is absent. */
export function read_payload(raw: unknown): OverlayState {
  const payload = isRecord(raw) ? raw : {};
  const spill = finite(payload.spill);
  return {
    table: readTable(payload.table),
    layout: isRecord(payload.layout) ? payload.layout : {},
    definitions: (Array.isArray(payload.huds) ? payload.huds : []).filter(isRecord).map(read_definition),
    marked: (Array.isArray(payload.marked) ? payload.marked : []).map(handId).filter((id): id is string => id !== null),
    cardPoints: Array.isArray(payload.cards_at) ? payload.cards_at : null,
    active: payload.active === true,
    spill: spill !== null && spill >= 0 ? spill : 0,
  };
}

/**
 * `next` with every part that equals the same part of `prev` replaced by `prev`'s own object, so
 * that what a payload left as it was keeps its identity and its drawing is skipped. Only plain
 * objects and arrays are walked (payloads are JSON); anything else is kept when identical.
 */
export function keep_equal<T>(prev: unknown, next: T): T {
  if (Object.is(prev, next)) return prev as T;
  if (Array.isArray(prev) && Array.isArray(next)) {
    let same = prev.length === next.length;
    const out = next.map((value: unknown, i) => {
      const kept = keep_equal(prev[i], value);
      if (kept !== prev[i]) same = false;
      return kept;
    });
    return (same ? prev : out) as T;
  }
  if (!isPlain(prev) || !isPlain(next)) return next;
  const keys = Object.keys(next);
  let same = keys.length === Object.keys(prev).length;
  const out: Record<string, unknown> = {};
  for (const key of keys) {
    const kept = keep_equal(prev[key], next[key]);
    if (kept !== prev[key] || !Object.hasOwn(prev, key)) same = false;
    out[key] = kept;
  }
  return (same ? prev : out) as T;
}

const isPlain = (value: unknown): value is Record<string, unknown> =>
  isRecord(value) && (Object.getPrototypeOf(value) === Object.prototype || Object.getPrototypeOf(value) === null);

export const layout_key = (table: OverlayTable | null) => (table ? `${table.site}|${table.max_seats}` : '');

export function read_point(value: unknown): Point | null {
  if (!Array.isArray(value)) return null;
  const x = finite(value[0]);
  const y = finite(value[1]);
  return x === null || y === null ? null : [x, y];
}

export function layout_point(layout: Record<string, unknown>, key: string, index: number): Point | null {
  const points = layout[key];
  return isRecord(points) ? read_point(points[String(index)]) : null;
}

/** The default point of seat place p of m seats: place 0 at the bottom centre, then clockwise. */
export function seat_point(place: number, seats: number): Point {
  const n = Math.max(seats, 2);
  const angle = Math.PI / 2 + (2 * Math.PI * place) / n;
  return [0.5 + 0.4 * Math.cos(angle), 0.47 + 0.36 * Math.sin(angle)];
}

export const hold = (value: number, spill: number) => Math.min(Math.max(value, 0.02 - spill), 0.98 + spill);

/** The definition the table names, and the rows its panels show. */
export function rows_for(state: OverlayState): { definition: HudDefinition | null; rows: string[][] } {
  return rows_of(state.definitions, state.layout.stats, state.table ? state.table.hud : undefined);
}

/** `rows_for` from the only parts of the state it reads: the definitions, the layout's rows and the table's HUD. */
export function rows_of(definitions: readonly HudDefinition[], layoutStats: unknown, hud: unknown): { definition: HudDefinition | null; rows: string[][] } {
  const definition = (hud !== undefined && definitions.find((d) => d.id === hud)) || null;
  const layoutRows = clean_rows(layoutStats);
  const rows = definition ? definition.rows : layoutRows.length > 0 ? layoutRows : DEFAULT_ROWS.map((r) => [...r]);
  return { definition, rows: clean_rows(rows) };
}

export function table_size_name(seats: number): string {
  if (seats <= 2) return 'HU';
  if (seats === 3) return '3MAX';
  if (seats <= 6) return '6MAX';
  return '9MAX';
}

/** The opponent window's target for a click on a statistic of a seat, or null when none opens. */
export function opponent_target(state: OverlayState, seat: Seat, stat: string | null): PopupTarget | null {
  const table = state.table;
  if (!table || seat.opp === undefined || stat === null) return null;
  const { definition } = rows_for(state);
  const kind = popup_kind(stat, definition);
  if (kind === null) return null;
  return popup_target(
    kind,
    seat,
    stat,
    definition,
    { site: table.site || undefined, size: table_size_name(table.max_seats), variant: table.variant },
    table.reference,
  );
}
