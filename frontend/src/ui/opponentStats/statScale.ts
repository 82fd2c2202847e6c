// Where an opponent's statistic stands among the player's opponents: the bar's range, the places
// of the values on it and the zone of the opponent's value.
import { finite, isRecord } from '../../lib/hud/model';

export interface ScaleInput {
  k: number;
  n: number;
  ref: number;
}

export interface ScaleBounds {
  blue: number | null;
  red: number | null;
}

export type ScaleZone = 'lo' | 'mid' | 'hi';

export interface ScaleGeometry {
  c: number;
  lo: number;
  hi: number;
  zone: ScaleZone;
  /** Per cent of the bar's width at which a share stands. */
  place: (w: number) => number;
}

/** The scale's query: both numbers in their shortest decimal form that reads back the same. */
export const scale_path = ({ ref, n }: Pick<ScaleInput, 'ref' | 'n'>) => `/api/stats/hud/scale?ref=${String(ref)}&n=${String(n)}`;

/** A bound outside 0..1 or of another type counts as absent; null when the reply is no object. */
export function read_bounds(reply: unknown): ScaleBounds | null {
  if (!isRecord(reply)) return null;
  const share = (value: unknown) => {
    const v = finite(value);
    return v !== null && v >= 0 && v <= 1 ? v : null;
  };
  return { blue: share(reply.blue), red: share(reply.red) };
}

export const written_share = (w: number) => String(Math.round(w * 100) + 0);

export function scale_geometry({ k, n, ref }: ScaleInput, { blue, red }: ScaleBounds): ScaleGeometry {
  const c = k / n;
  const u = blue ?? ref;
  const d = red ?? ref;
  const f = Math.max(d - u, 0.04);
  const lo = Math.max(0, Math.min(u - f, c - 0.02, ref - 0.02));
  const hi = Math.min(1, Math.max(d + f, c + 0.02, ref + 0.02));
  const zone: ScaleZone = blue !== null && c <= blue ? 'lo' : red !== null && c >= red ? 'hi' : 'mid';
  return { c, lo, hi, zone, place: (w) => ((w - lo) / (hi - lo)) * 100 };
}

/** A usable scale input: finite numbers, n above 0. */
export function read_scale(value: unknown): ScaleInput | null {
  if (!isRecord(value)) return null;
  const k = finite(value.k);
  const n = finite(value.n);
  const ref = finite(value.ref);
  return k === null || n === null || ref === null || n <= 0 ? null : { k, n, ref };
}
