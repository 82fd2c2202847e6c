// The hand dialog's header: the game and stakes, then the table, site and date.
import { MONTHS } from '../../lib/period';
import type { ParsedHand } from '../../lib/replay/types';
import { currencySymbol } from '../../lib/replay/units';

/** An amount with its currency symbol: whole when it is whole, else two decimals. */
export function money(amount: number, currency: string | undefined): string {
  if (!Number.isFinite(amount)) return '—';
  const text = Number.isInteger(amount) ? String(amount) : amount.toFixed(2);
  return `${currencySymbol(currency)}${text}`;
}

/** "5 Mar 2024, 14:07" for a date that begins "2024-03-05T14:07"; other texts as they are. */
export function headerDate(date: string): string {
  const match = /^(\d{4})[-/](\d{2})[-/](\d{2})(?:[T ](\d{2}):(\d{2}))?/.exec(date);
  if (!match) return date;
  const month = MONTHS[Number(match[2]) - 1];
  if (!month) return date;
  const day = `${Number(match[3])} ${month} ${match[1]}`;
  return match[4] !== undefined ? `${day}, ${match[4]}:${match[5]}` : day;
}

export function headerLines(hand: ParsedHand): { first: string; second: string | null } {
  const posted = (type: string) => hand.actions.find((a) => a.type === type && a.amount > 0)?.amount;
  const sb = posted('POST_SB') ?? hand.stakes.sb;
  const bb = posted('POST_BB') ?? hand.stakes.bb;
  const ante = hand.stakes.ante ?? 0;
  let first = `${hand.variant} · ${money(sb, hand.currency)}/${money(bb, hand.currency)}`;
  if (ante > 0) first += ` (ante ${money(ante, hand.currency)})`;
  const parts: string[] = [];
  for (const part of [hand.table_name, hand.site, hand.date === undefined ? undefined : headerDate(hand.date.trim())]) {
    const text = part?.trim();
    if (!text) continue;
    if (parts.some((p) => p.toLowerCase() === text.toLowerCase())) continue;
    parts.push(text);
  }
  return { first, second: parts.length > 0 ? parts.join(' · ') : null };
}
