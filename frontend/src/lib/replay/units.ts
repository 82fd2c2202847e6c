// The big-blind unit every amount of a replay is measured in, and how amounts are written.
import type { ParsedHand } from './types';

const MIN_UNIT = 0.0001;
const warned = new WeakSet<ParsedHand>();

/**
 * The posted big blind, unless it disagrees with the declared one by 1.9 times or more: a
 * straddle written as a big-blind post would otherwise halve every amount.
 */
export function bigBlindUnit(hand: ParsedHand): number {
  const posted = hand.actions.find((a) => a.type === 'POST_BB' && a.amount > 0)?.amount ?? 0;
  const declared = hand.stakes.bb;
  if (posted > 0 && declared > 0 && (posted >= 1.9 * declared || declared >= 1.9 * posted)) {
    if (!warned.has(hand)) {
      warned.add(hand);
      console.warn(
        `[deriveTableState] posted BB ${posted} disagrees with declared stake ${declared} — using the declared stake (a straddle labelled POST_BB would halve every amount).`,
      );
    }
    return Math.max(declared, MIN_UNIT);
  }
  return Math.max(posted > 0 ? posted : declared > 0 ? declared : 0, MIN_UNIT);
}

const SYMBOLS: Record<string, string> = { USD: '$', EUR: '€', GBP: '£', USDT: '₮', '': '' };

export function currencySymbol(code: string | undefined): string {
  const key = code ?? '';
  return Object.hasOwn(SYMBOLS, key) ? SYMBOLS[key] : `${key} `;
}

export type UnitMode = 'bb' | 'money';

/** Big blinds with one decimal, or money with two decimals after the currency symbol. */
export function showAmount(valueBB: number, mode: UnitMode, unit: number, symbol: string): string {
  if (!Number.isFinite(valueBB)) return '—';
  if (mode === 'bb') return valueBB.toFixed(1);
  const money = valueBB * unit;
  return Number.isFinite(money) ? `${symbol}${money.toFixed(2)}` : '—';
}

/** Hundredths, trailing zeros dropped (the table's centre figures). */
export function hundredths(value: number): string {
  if (!Number.isFinite(value)) return '—';
  return String(Math.round(value * 100) / 100);
}
