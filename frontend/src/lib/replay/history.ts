// The lines of the history pane, one per step.
import { awardOf } from './awards';
import type { ReplayStep } from './steps';
import type { ParsedHand } from './types';

export type HistoryLine =
  | { kind: 'deal'; street: string; cards: string[] }
  | { kind: 'action'; who: string; verb: string; amountBB: number | null }
  | { kind: 'showdown' }
  | { kind: 'award'; parts: Array<{ text: string; amountBB: number }> }
  | { kind: 'collect' };

export const STREET_NAMES: Record<string, string> = {
  PREFLOP: 'Preflop',
  FLOP: 'Flop',
  TURN: 'Turn',
  RIVER: 'River',
  SHOWDOWN: 'Showdown',
};

const VERBS: Record<string, string> = {
  POST_SB: 'posts SB',
  POST_BB: 'posts BB',
  POST_STRADDLE: 'straddles',
  POST_ANTE: 'antes',
  FOLD: 'folds',
  CHECK: 'checks',
  CALL: 'calls',
  BET: 'bets',
  RAISE: 'raises to',
  ALL_IN: 'all-in',
  SHOW_CARDS: 'shows',
  MUCK: 'mucks',
  WIN_POT: 'wins',
  DEAL_CARDS: '',
};

export const verbOf = (type: string) => VERBS[type] ?? type.toLowerCase();

export function historyLines(hand: ParsedHand, steps: ReplayStep[], names: Map<number, string>, unit: number): HistoryLine[] {
  const who = (seat: number) => names.get(seat) || `Seat ${seat}`;
  return steps.map((step): HistoryLine => {
    switch (step.kind) {
      case 'deal':
        return { kind: 'deal', street: STREET_NAMES[step.street] ?? step.street, cards: hand.streets.find((s) => s.street === step.street)?.cards ?? [] };
      case 'action': {
        const action = hand.actions[step.actionIdx!];
        const shown = action.amount > 0 && action.type !== 'FOLD' && action.type !== 'CHECK';
        return { kind: 'action', who: who(action.player_seat), verb: verbOf(action.type), amountBB: shown ? action.amount / unit : null };
      }
      case 'showdown':
        return { kind: 'showdown' };
      case 'award': {
        const { winners, split } = awardOf(hand);
        if (!split) return { kind: 'award', parts: winners.map((w) => ({ text: `${who(w.seat)} wins `, amountBB: w.amount / unit })) };
        return { kind: 'award', parts: [{ text: 'Split pot ', amountBB: winners.reduce((sum, w) => sum + w.amount, 0) / unit }] };
      }
      case 'collect':
        return { kind: 'collect' };
    }
  });
}
