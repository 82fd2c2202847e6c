import { describe, expect, it } from 'vitest';
import { layoutSeats, overlap, outside, placeChips, railPoint, type Box } from './seatLayout';

const clashes = (boxes: Box[]) => boxes.some((a, i) => boxes.some((b, j) => j > i && overlap(a, b) > 0));

describe('seats', () => {
  it.each([
    [1400, 640],
    [1100, 560],
    [900, 520],
    [700, 480],
  ])('at %dx%d, every count from 2 to 10 fits without overlaps, inside the table', (width, height) => {
    for (let count = 2; count <= 10; count += 1) {
      const layout = layoutSeats(width, height, count);
      expect(clashes(layout.seats), `${count} seats`).toBe(false);
      expect(
        layout.seats.some((seat) => overlap(seat, layout.centre) > 0),
        `${count} seats on the centre`,
      ).toBe(false);
      for (const seat of layout.seats) expect(outside(seat, width, height)).toBeLessThanOrEqual(0.5);
    }
  });

  it('puts the first seat at the bottom centre and, with an even count, the middle one at the top', () => {
    const layout = layoutSeats(1200, 600, 6);
    expect(layout.seats[0].x).toBeCloseTo(600);
    expect(layout.seats[0].y).toBeGreaterThan(300);
    expect(layout.seats[3].x).toBeCloseTo(600);
    expect(layout.seats[3].y).toBeLessThan(300);
    // Clockwise on screen: the second seat is at the lower left.
    expect(layout.seats[1].x).toBeLessThan(600);
  });

  it('uses fixed slots on a narrow table with up to six seats', () => {
    const layout = layoutSeats(460, 520, 4);
    expect(layout.slots).toBe(true);
    expect(clashes(layout.seats)).toBe(false);
    expect(layoutSeats(460, 520, 9).slots).toBe(false);
  });

  it('scales the seats with the width, between 1 and 1.9', () => {
    expect(layoutSeats(1800, 900, 2).scale).toBeCloseTo(1.9);
    expect(layoutSeats(1000, 700, 2).scale).toBeCloseTo(1000 / 900);
    expect(layoutSeats(240, 240, 10).scale).toBeCloseTo(0.62);
  });

  it('walks the rail around the whole stadium', () => {
    const felt = { cx: 100, cy: 50, rx: 80, ry: 30 };
    expect(railPoint(felt, 0)).toEqual({ x: 100, y: 80 });
    const half = 2 * 50 + Math.PI * 30;
    const top = railPoint(felt, half);
    expect(top.x).toBeCloseTo(100);
    expect(top.y).toBeCloseTo(20);
  });
});

describe('chips', () => {
  it('places every bet of a full table where nothing else is', () => {
    const width = 1100;
    const height = 560;
    const layout = layoutSeats(width, height, 10);
    const chips = layout.seats.map((_, seat) => ({ seat, w: 60, h: 20, preferred: true }));
    const placed = placeChips(layout, width, height, chips);
    expect(clashes(placed)).toBe(false);
    for (const chip of placed) {
      expect(layout.seats.some((seat) => overlap(seat, chip) > 0)).toBe(false);
      expect(outside(chip, width, height)).toBe(0);
    }
  });
});
