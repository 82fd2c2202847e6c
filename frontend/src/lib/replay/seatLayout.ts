// Where the replayer draws seats and chips: seats along the rail of a stadium-shaped felt (or in
// fixed slots on a narrow table), scaled down until nothing overlaps; each chip just outside its
// seat toward the pot, turned or pushed out until it overlaps nothing. Pure geometry.

export interface Box {
  x: number; // centre
  y: number;
  w: number;
  h: number;
}

export interface Felt {
  cx: number;
  cy: number;
  /** Half-width and half-height of the stadium (its ends are half circles of radius ry). */
  rx: number;
  ry: number;
}

export interface SeatLayout {
  scale: number;
  narrow: boolean;
  slots: boolean;
  felt: Felt;
  seats: Box[];
  centre: Box;
}

/** Seat box (plate, cards above, badge at the side, strip below) and centre column at scale 1. */
export const SEAT_BOX = { w: 150, h: 96 };
export const NARROW_SEAT_BOX = { w: 144, h: 90 };
export const CENTRE_HALF = { w: 93, h: 66 };
export const MIN_SCALE = 0.62;
const STEP = 0.04;
const MARGIN = 4;

export function overlap(a: Box, b: Box): number {
  const w = Math.min(a.x + a.w / 2, b.x + b.w / 2) - Math.max(a.x - a.w / 2, b.x - b.w / 2);
  const h = Math.min(a.y + a.h / 2, b.y + b.h / 2) - Math.max(a.y - a.h / 2, b.y - b.h / 2);
  return w > 0 && h > 0 ? w * h : 0;
}

/** How far a box reaches out of the area (0 when inside). */
export function outside(box: Box, width: number, height: number): number {
  return Math.max(0, box.w / 2 - box.x) + Math.max(0, box.x + box.w / 2 - width) + Math.max(0, box.h / 2 - box.y) + Math.max(0, box.y + box.h / 2 - height);
}

/** The point at a distance along the rail, from the bottom centre, clockwise on screen. */
export function railPoint(felt: Felt, distance: number): { x: number; y: number } {
  const r = felt.ry;
  const a = Math.max(0, felt.rx - felt.ry);
  const perimeter = 4 * a + 2 * Math.PI * r;
  let d = ((distance % perimeter) + perimeter) % perimeter;
  if (d <= a) return { x: felt.cx - d, y: felt.cy + r };
  d -= a;
  if (d <= Math.PI * r) {
    const t = d / r;
    return { x: felt.cx - a - r * Math.sin(t), y: felt.cy + r * Math.cos(t) };
  }
  d -= Math.PI * r;
  if (d <= 2 * a) return { x: felt.cx - a + d, y: felt.cy - r };
  d -= 2 * a;
  if (d <= Math.PI * r) {
    const t = d / r;
    return { x: felt.cx + a + r * Math.sin(t), y: felt.cy - r * Math.cos(t) };
  }
  d -= Math.PI * r;
  return { x: felt.cx + a - d, y: felt.cy + r };
}

const perimeterOf = (felt: Felt) => 4 * Math.max(0, felt.rx - felt.ry) + 2 * Math.PI * felt.ry;

function railSeats(felt: Felt, count: number, size: { w: number; h: number }): Box[] {
  const perimeter = perimeterOf(felt);
  return Array.from({ length: count }, (_, k) => ({ ...railPoint(felt, (perimeter * k) / count), ...size }));
}

function clash(seats: Box[], centre: Box): boolean {
  for (let i = 0; i < seats.length; i += 1) {
    if (overlap(seats[i], centre) > 0) return true;
    for (let j = i + 1; j < seats.length; j += 1) if (overlap(seats[i], seats[j]) > 0) return true;
  }
  return false;
}

function fitsSides(seats: Box[], width: number): boolean {
  return seats.every((s) => s.x - s.w / 2 >= MARGIN && s.x + s.w / 2 <= width - MARGIN);
}

function bisect(low: number, high: number, good: (value: number) => boolean, wantLow: boolean): number {
  // Finds the boundary between good and not good values in 8 halvings.
  let lo = low;
  let hi = high;
  for (let i = 0; i < 8; i += 1) {
    const mid = (lo + hi) / 2;
    if (good(mid) === wantLow) hi = mid;
    else lo = mid;
  }
  return wantLow ? hi : lo;
}

function railLayout(width: number, height: number, count: number, scale: number, size: { w: number; h: number }) {
  const seat = { w: size.w * scale, h: size.h * scale };
  const cx = width / 2;
  const cy = height / 2;
  const ry = Math.max(1, height / 2 - seat.h / 2 - MARGIN);
  const centre: Box = { x: cx, y: cy, w: CENTRE_HALF.w * 2 * scale, h: CENTRE_HALF.h * 2 * scale };
  const at = (rx: number) => railSeats({ cx, cy, rx, ry }, count, seat);
  // The widest rail that keeps every plate inside the sides.
  const widest = fitsSides(at(ry), width) ? bisect(ry, Math.max(ry, width / 2), (rx) => fitsSides(at(rx), width), false) : ry;
  const preferred = 2.1 * ry;
  let rx: number;
  if (preferred <= widest && !clash(at(preferred), centre)) rx = preferred;
  else if (!clash(at(widest), centre)) {
    const from = Math.min(preferred, widest);
    rx = clash(at(from), centre) ? bisect(from, widest, (value) => !clash(at(value), centre), true) : from;
  } else rx = widest;
  const seats = at(rx);
  return { felt: { cx, cy, rx, ry }, seats, centre, clashes: clash(seats, centre) || !fitsSides(seats, width) };
}

const SLOT_ORDERS: Record<number, string[]> = {
  1: ['bottom'],
  2: ['bottom', 'top'],
  3: ['bottom', 'upperLeft', 'upperRight'],
  4: ['bottom', 'lowerLeft', 'top', 'lowerRight'],
  5: ['bottom', 'lowerLeft', 'upperLeft', 'upperRight', 'lowerRight'],
  6: ['bottom', 'lowerLeft', 'upperLeft', 'top', 'upperRight', 'lowerRight'],
};

function slotLayout(width: number, height: number, count: number, scale: number) {
  const seat = { w: NARROW_SEAT_BOX.w * scale, h: NARROW_SEAT_BOX.h * scale };
  const left = seat.w / 2 + MARGIN;
  const right = width - seat.w / 2 - MARGIN;
  const places: Record<string, { x: number; y: number }> = {
    bottom: { x: width / 2, y: height - seat.h / 2 - MARGIN },
    top: { x: width / 2, y: seat.h / 2 + MARGIN },
    lowerLeft: { x: left, y: height * 0.64 },
    upperLeft: { x: left, y: height * 0.3 },
    upperRight: { x: right, y: height * 0.3 },
    lowerRight: { x: right, y: height * 0.64 },
  };
  const seats = SLOT_ORDERS[count].map((name) => ({ ...places[name], ...seat }));
  const centre: Box = { x: width / 2, y: height / 2, w: CENTRE_HALF.w * 2 * scale, h: CENTRE_HALF.h * 2 * scale };
  const ry = Math.max(1, height / 2 - seat.h / 2 - MARGIN);
  const felt: Felt = { cx: width / 2, cy: height / 2, rx: Math.max(ry, width / 2 - seat.w / 2), ry };
  const fits = !clash(seats, centre) && seats.every((s) => outside(s, width, height) === 0);
  return { felt, seats, centre, fits };
}

export function layoutSeats(width: number, height: number, count: number): SeatLayout {
  const narrow = width < 600;
  if (narrow && count >= 1 && count <= 6) {
    for (let scale = 1; scale >= MIN_SCALE - 1e-9; scale -= STEP) {
      const slots = slotLayout(width, height, count, scale);
      if (slots.fits) return { scale, narrow, slots: true, felt: slots.felt, seats: slots.seats, centre: slots.centre };
    }
  }
  const size = narrow ? NARROW_SEAT_BOX : SEAT_BOX;
  let scale = narrow ? 1 : Math.min(1.9, Math.max(1, width / 900));
  for (;;) {
    const rail = railLayout(width, height, count, scale, size);
    if (!rail.clashes || scale <= MIN_SCALE + 1e-9) return { scale, narrow, slots: false, felt: rail.felt, seats: rail.seats, centre: rail.centre };
    scale = Math.max(MIN_SCALE, scale - STEP);
  }
}

// --- chips ---------------------------------------------------------------------------------------

export interface ChipRequest {
  seat: number; // index into the layout's seats
  w: number;
  h: number;
  /** Bets have a preferred place; antes go straight to the tried places. */
  preferred: boolean;
}

const TURNS = [0, 25, -25, 50, -50, 75, -75, 100, -100, 130, -130];
const GAP = 6;

/** The nearest point of the felt's centre line (the segment joining the centres of its two ends). */
function nearestOnCentreLine(felt: Felt, x: number): { x: number; y: number } {
  const a = Math.max(0, felt.rx - felt.ry);
  return { x: Math.min(felt.cx + a, Math.max(felt.cx - a, x)), y: felt.cy };
}

/** The chip's centre just outside the seat box along a direction, pushed out by whole chip heights. */
function outsideAlong(seat: Box, ux: number, uy: number, w: number, h: number, push: number): { x: number; y: number } {
  const tx = Math.abs(ux) > 1e-9 ? (seat.w / 2 + GAP + w / 2) / Math.abs(ux) : Infinity;
  const ty = Math.abs(uy) > 1e-9 ? (seat.h / 2 + GAP + h / 2) / Math.abs(uy) : Infinity;
  const t = Math.min(tx, ty) + push * h;
  return { x: seat.x + ux * t, y: seat.y + uy * t };
}

function unit(dx: number, dy: number): [number, number] {
  const length = Math.hypot(dx, dy);
  return length < 1e-9 ? [0, -1] : [dx / length, dy / length];
}

export function placeChips(layout: SeatLayout, width: number, height: number, chips: ChipRequest[]): Box[] {
  const placed: Box[] = [];
  const { felt } = layout;
  const obstacles = (box: Box) =>
    layout.seats.reduce((sum, seat) => sum + overlap(box, seat), overlap(box, layout.centre)) + placed.reduce((sum, chip) => sum + overlap(box, chip), 0);
  const free = (box: Box) => obstacles(box) === 0 && outside(box, width, height) === 0;

  for (const chip of chips) {
    const seat = layout.seats[chip.seat];
    if (!seat) {
      placed.push({ x: -1000, y: -1000, w: chip.w, h: chip.h });
      continue;
    }
    let chosen: Box | null = null;
    if (chip.preferred) {
      let dir: [number, number];
      if (layout.slots) {
        const side = Math.abs(seat.x - width / 2) > seat.w / 2;
        dir = side ? [seat.x < width / 2 ? 1 : -1, 0] : [0, seat.y > height / 2 ? -1 : 1];
      } else {
        const target = nearestOnCentreLine(felt, seat.x);
        dir = unit(target.x - seat.x, target.y - seat.y);
      }
      const at = outsideAlong(seat, dir[0], dir[1], chip.w, chip.h, 0);
      const box = { ...at, w: chip.w, h: chip.h };
      if (free(box)) chosen = box;
    }
    if (!chosen) {
      const [px, py] = unit(felt.cx - seat.x, felt.cy - seat.y);
      const tries: Array<{ cost: number; box: Box }> = [];
      for (const turn of TURNS) {
        const angle = (turn * Math.PI) / 180;
        const ux = px * Math.cos(angle) - py * Math.sin(angle);
        const uy = px * Math.sin(angle) + py * Math.cos(angle);
        for (let push = 0; push <= 3; push += 1) {
          tries.push({ cost: Math.abs(turn) / 25 + 1.5 * push, box: { ...outsideAlong(seat, ux, uy, chip.w, chip.h, push), w: chip.w, h: chip.h } });
        }
      }
      tries.sort((a, b) => a.cost - b.cost);
      chosen = tries.find((t) => free(t.box))?.box ?? null;
      if (!chosen) {
        const penalty = (box: Box) => outside(box, width, height) * chip.h + obstacles(box);
        chosen = tries.reduce((best, t) => (penalty(t.box) < penalty(best.box) ? t : best)).box;
      }
    }
    placed.push(chosen);
  }
  return placed;
}
