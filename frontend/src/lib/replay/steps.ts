// The steps a hand is played in: a deal per street, one step per action, then the showdown, the
// award of the pot and the chips going to the winners' stacks.
import { STREETS, type ParsedHand } from './types';

export type StepKind = 'deal' | 'action' | 'showdown' | 'award' | 'collect';

export interface ReplayStep {
  actionsApplied: number;
  street: string;
  kind: StepKind;
  actionIdx?: number;
}

export const POSTS = new Set(['POST_SB', 'POST_BB', 'POST_STRADDLE', 'POST_ANTE']);

/** The order of a street; a name that is no street comes before all. */
export const streetOrder = (street: string) => STREETS.indexOf(street as (typeof STREETS)[number]);

export function buildSteps(hand: ParsedHand): ReplayStep[] {
  const { actions } = hand;
  const all = actions.length;
  let current = hand.streets[0]?.street ?? 'PREFLOP';
  let posts = 0;
  while (posts < all && POSTS.has(actions[posts].type)) posts += 1;
  const steps: ReplayStep[] = [{ actionsApplied: posts, street: current, kind: 'deal' }];

  for (let c = posts; c < all; c += 1) {
    const action = actions[c];
    if (action.street !== current && action.street !== 'SHOWDOWN') {
      steps.push({ actionsApplied: c, street: action.street, kind: 'deal' });
      current = action.street;
    }
    steps.push({ actionsApplied: c + 1, street: action.street, kind: 'action', actionIdx: c });
  }

  const folded = new Set(actions.filter((a) => a.type === 'FOLD').map((a) => a.player_seat));
  const stayed = hand.players.filter((p) => !folded.has(p.seat)).length;
  const last = actions[all - 1];
  const unanswered = last !== undefined && (last.type === 'BET' || last.type === 'RAISE') && hand.winners.length === 0;
  let showdown = false;
  if (stayed >= 2 && !unanswered) {
    for (const street of hand.streets) {
      if (street.cards.length > 0 && streetOrder(street.street) > streetOrder(current)) {
        steps.push({ actionsApplied: all, street: street.street, kind: 'deal' });
      }
    }
    steps.push({ actionsApplied: all, street: 'SHOWDOWN', kind: 'showdown' });
    showdown = true;
  }

  if (hand.winners.length > 0) {
    const street = showdown ? 'SHOWDOWN' : current;
    steps.push({ actionsApplied: all, street, kind: 'award' }, { actionsApplied: all, street, kind: 'collect' });
  }
  return steps;
}

/** The step each street's button jumps to: the street's first deal step. */
export function streetStarts(steps: ReplayStep[]): Map<string, number> {
  const starts = new Map<string, number>();
  steps.forEach((step, index) => {
    if (step.kind === 'deal' && !starts.has(step.street)) starts.set(step.street, index);
  });
  return starts;
}

/** The street of the nearest deal step at or before a step. */
export function streetAt(steps: ReplayStep[], index: number): string | null {
  for (let i = Math.min(index, steps.length - 1); i >= 0; i -= 1) if (steps[i].kind === 'deal') return steps[i].street;
  return null;
}
