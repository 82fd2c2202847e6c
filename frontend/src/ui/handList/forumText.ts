// A hand written for a forum post: stakes, seats, hero cards, each street's actions in big
// blinds, what was shown and won, and the hand's link.
import { longPosition, normalPosition, positionRank } from '../../lib/replay/positions';
import { buildSteps, winnersOf } from '../../lib/replay/steps';
import { deriveTableState } from '../../lib/replay/tableState';
import type { ParsedHand } from '../../lib/replay/types';

/** "45.5bb", "100bb": one decimal below 100, none from 100 on, ".0" dropped. */
export function bbText(value: number): string {
  if (!Number.isFinite(value)) return '—';
  const text = Math.abs(value) >= 100 ? String(Math.round(value)) : String(Math.round(value * 10) / 10);
  return `${text}bb`;
}

export function handLink(origin: string, handId: string): string {
  return `${origin}/hand/${encodeURIComponent(handId)}`;
}

const VERBS: Record<string, string> = { FOLD: 'folds', CHECK: 'checks', CALL: 'calls ', BET: 'bets ', RAISE: 'raises to ', ALL_IN: 'all-in ' };
const NAMES: Array<[string, string]> = [
  ['PREFLOP', 'Preflop'],
  ['FLOP', 'Flop'],
  ['TURN', 'Turn'],
  ['RIVER', 'River'],
];

export function forumText(hand: ParsedHand, origin: string, handId: string): string {
  const bb = hand.stakes.bb > 0 ? hand.stakes.bb : (hand.actions.find((a) => a.type === 'POST_BB' && a.amount > 0)?.amount ?? 0);
  const inBB = (amount: number) => bbText(bb > 0 ? amount / bb : Number.NaN);
  const hero = hand.players.find((p) => p.is_hero);
  const start = deriveTableState(hand, 0, { heroSeat: hero?.seat, anonymize: true });
  const positionOf = new Map<number, string>();
  for (const player of hand.players) {
    const seat = start.seats.find((s) => s.seat === player.seat);
    const pos = seat?.pos || (player.position ? normalPosition(player.position) : '');
    positionOf.set(player.seat, pos ? longPosition(pos) : `Seat ${player.seat}`);
  }
  const name = (seat: number) => positionOf.get(seat) ?? `Seat ${seat}`;

  const lines: string[] = [];
  lines.push([`${hand.stakes.sb}/${hand.stakes.bb}`, `${hand.max_players}-max`].join(' · '));
  const seated = hand.players
    .filter((p) => !positionOf.get(p.seat)!.startsWith('Seat '))
    .sort(
      (a, b) =>
        positionRank(positionOf.get(a.seat)!.replace('UTG+', 'UTG'), hand.players.length) -
        positionRank(positionOf.get(b.seat)!.replace('UTG+', 'UTG'), hand.players.length),
    );
  lines.push(seated.map((p) => `${name(p.seat)}${p.is_hero ? ' (Hero)' : ''} ${inBB(p.initial_stack)}`).join(' · '));
  if (hero && hero.cards.length > 0) lines.push(`Hero: ${hero.cards.join(' ')}`);
  lines.push('');

  const steps = buildSteps(hand);
  for (const [street, label] of NAMES) {
    const actions = hand.actions.filter((a) => a.street === street && VERBS[a.type] !== undefined);
    const cards = hand.streets.find((s) => s.street === street)?.cards ?? [];
    if (actions.length === 0 && cards.length === 0) continue;
    let line = label;
    if (street !== 'PREFLOP') {
      line += ` [${cards.join(' ')}]`;
      const deal = steps.find((s) => s.kind === 'deal' && s.street === street);
      if (deal) line += ` (${bbText(deriveTableState(hand, deal.actionsApplied, { viewStreet: street }).totalPotBB)})`;
    }
    if (actions.length > 0) {
      line += `: ${actions.map((a) => `${name(a.player_seat)} ${VERBS[a.type]}${a.type === 'FOLD' || a.type === 'CHECK' ? '' : inBB(a.amount)}`).join(', ')}`;
    }
    lines.push(line);
  }
  const shows = hand.players.filter((p) => !p.is_hero && p.cards.length > 0).map((p) => `${name(p.seat)} ${p.cards.join(' ')}`);
  if (shows.length > 0) lines.push(`Shows: ${shows.join(', ')}`);
  const winners = winnersOf(hand);
  if (winners.length > 0) lines.push(`Wins: ${winners.map((w) => `${name(w.seat)} ${inBB(w.amount)}`).join(', ')}`);
  lines.push('', handLink(origin, handId));
  return lines.join('\n');
}
