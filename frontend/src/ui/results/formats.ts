// How the dashboard writes counts, money, rates and axis ticks.
import { bbTotal, countText, moneyText } from '../../lib/numberText';
import type { Aggregate, ResultNode } from './breakdownTypes';

/** Hands in the tables: "1.5k", "150k", "2.34M"; negative counts as 0. */
export function handsText(n: number): string {
  const v = Math.max(0, n);
  if (v >= 1e6) {
    const m = v / 1e6;
    return `${m.toFixed(m >= 100 ? 0 : m >= 10 ? 1 : 2)}M`;
  }
  if (v >= 1e3) {
    const k = v / 1e3;
    return `${k.toFixed(k >= 100 ? 0 : 1)}k`;
  }
  return String(Math.round(v));
}

export const percentText = (n: number) => `${n.toFixed(1)}%`;

/** "Won" and "Won EV": money in the locale's form when the node has a currency, else big blinds, grouped alike. */
export function wonText(money: number, bb: number, currency: string | null): string {
  return currency ? moneyText(money, currency) : bbTotal(bb);
}

export const rate = (bb: number, hands: number) => (hands > 0 ? (bb / hands) * 100 : 0);
export const rateText = (r: number, unit: string) => `${r > 0 ? '+' : ''}${r.toFixed(1)} ${unit}`;

export const winRate = (a: Aggregate) => rate(a.won_bb, a.hands);
export const evWinRate = (a: Aggregate) => rate(a.won_ev_bb, a.hands);

export const amountColour = (n: number) => (n > 0 ? '#1a9547' : n < 0 ? '#ef3f3f' : undefined);

/** "1.23k", "2M", "45": three significant digits. */
export function shortNumber(n: number): string {
  const v = Math.abs(n);
  const three = (x: number) => String(Number(x.toPrecision(3)));
  const body = v >= 1e6 ? `${three(v / 1e6)}M` : v >= 1e3 ? `${three(v / 1e3)}k` : three(v);
  return n < 0 ? `-${body}` : body;
}

// The curve's unit is named by the three common signs only; any other money by its code, which
// reads plainly on the switch and the value axis where a rarer sign (₮) would not.
const CURVE_SYMBOLS: Record<string, string> = { USD: '$', EUR: '€', GBP: '£' };

export const moneySymbol = (currency: string | null): string | null =>
  currency === null || currency === '' ? null : (CURVE_SYMBOLS[currency.toUpperCase()] ?? currency);

/** A tick of the curve's value axis in its unit; `withUnit` off on narrow windows. */
export function yTick(value: number, unit: string, withUnit: boolean): string {
  const body = shortNumber(Math.abs(value));
  const minus = value < 0 ? '-' : '';
  if (!withUnit) return `${minus}${body}`;
  if (unit === '$' || unit === '€' || unit === '£') return `${minus}${unit}${body}`;
  return `${minus}${body} ${unit}`;
}

/** The label cell's tooltip: "NL50 — 1,234 hands". */
export function nodeTooltip(n: ResultNode): string {
  return `${n.label} — ${countText(n.hands, 'hand')}`;
}
