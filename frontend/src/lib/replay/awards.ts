// What the award step pays: each winner with what it won, and whether a pot is shared. Winners of
// a main pot and of a side pot each win their own pot; only two winners of one pot split it.
import { winnersOf } from './steps';
import { deriveTableState } from './tableState';
import type { ParsedHand } from './types';
import { bigBlindUnit } from './units';

export interface Award {
  /** One entry per seat, in the order the hand names them; amounts in the hand's money. */
  winners: Array<{ seat: number; amount: number }>;
  split: boolean;
}

/** A winner alone in its pots gets them whole but for the rake: well over this share of them. */
const WHOLE = 0.75;

export function awardOf(hand: ParsedHand): Award {
  const won = new Map<number, number>();
  for (const w of winnersOf(hand)) won.set(w.seat, (won.get(w.seat) ?? 0) + w.amount);
  const winners = [...won].map(([seat, amount]) => ({ seat, amount }));
  if (winners.length < 2) return { winners, split: false };

  // The pots as the betting left them, main pot first: each one's seats are among the previous
  // one's. A winner can win the pots up to the last it is in; a deeper winner the ones beyond.
  const pots = deriveTableState(hand, hand.actions.length).pots;
  const unit = bigBlindUnit(hand);
  const depthOf = (seat: number) => pots.findLastIndex((pot) => pot.eligibleSeats.includes(seat)) + 1;
  const ranked = winners.map((w) => ({ ...w, depth: depthOf(w.seat) })).sort((a, b) => a.depth - b.depth);
  // A winner in no pot: which pot it won cannot be told, so none is called shared.
  if (ranked[0].depth === 0) return { winners, split: false };
  let from = 0;
  for (const [i, winner] of ranked.entries()) {
    // Two winners who could win the same pots both won: they tied.
    if (i > 0 && winner.depth === ranked[i - 1].depth) return { winners, split: true };
    // A winner short of the pots only it and deeper seats could not take shared them with a
    // deeper winner. The deepest winner's last pot may hold a bet nobody called: it is not judged.
    if (i < ranked.length - 1) {
      const own = pots.slice(from, winner.depth).reduce((sum, pot) => sum + pot.amountBB * unit, 0);
      if (winner.amount < WHOLE * own) return { winners, split: true };
    }
    from = winner.depth;
  }
  return { winners, split: false };
}
