// The hand dialog's header: the game and stakes, then the table, site and date.
import type { ParsedHand } from '../../lib/replay/types';
import { currencySymbol } from '../../lib/replay/units';
import { headerTime } from './handTime';

/** An amount with its currency symbol: whole when it is whole, else two decimals. */
export function money(amount: number, currency: string | undefined): string {
  if (!Number.isFinite(amount)) return '—';
  const text = Number.isInteger(amount) ? String(amount) : amount.toFixed(2);
  return `${currencySymbol(currency)}${text}`;
}

/** `time`: when the hand was played as the list gives it, which wins over the hand's own date. */
export function headerLines(hand: ParsedHand, time?: string | null, locale?: string): { first: string; second: string | null } {
  const posted = (type: string) => hand.actions.find((a) => a.type === type && a.amount > 0)?.amount;
  const sb = posted('POST_SB') ?? hand.stakes.sb;
  const bb = posted('POST_BB') ?? hand.stakes.bb;
  const ante = hand.stakes.ante ?? 0;
  let first = `${hand.variant} · ${money(sb, hand.currency)}/${money(bb, hand.currency)}`;
  if (ante > 0) first += ` (ante ${money(ante, hand.currency)})`;
  const parts: string[] = [];
  for (const part of [hand.table_name, hand.site, headerTime((time ?? hand.date ?? '').trim(), locale)]) {
    const text = part?.trim();
    if (!text) continue;
    if (parts.some((p) => p.toLowerCase() === text.toLowerCase())) continue;
    parts.push(text);
  }
  return { first, second: parts.length > 0 ? parts.join(' · ') : null };
}
