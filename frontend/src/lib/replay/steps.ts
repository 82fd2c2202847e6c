// The steps a hand is played in: a deal per street, one step per action, then the streets still
// to come, the cards shown, the showdown, the award of the pot and the chips going to the
// winners' stacks.
import { STREETS, type HandAction, type ParsedHand } from './types';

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

/** What comes after the betting: cards shown or mucked and pots collected. */
const AFTER_PLAY = new Set(['SHOW_CARDS', 'MUCK', 'WIN_POT']);
const afterPlay = (action: HandAction) => AFTER_PLAY.has(action.type) || action.street === 'SHOWDOWN';

/** Where the actions that close a hand (shows, mucks, pots collected) begin: the play ends there. */
export function playEnd(actions: HandAction[]): number {
  let end = actions.length;
  while (end > 0 && afterPlay(actions[end - 1])) end -= 1;
  return end;
}

/**
 * Who won what: the hand's winners, else what each seat collected by its WIN_POT actions (a room's
 * text names each pot a seat collects), so that every pot is awarded once, by the award step.
 */
export function winnersOf(hand: ParsedHand): ParsedHand['winners'] {
  if (hand.winners.length > 0) return hand.winners;
  const won = new Map<number, number>();
  for (const action of hand.actions) {
    if (action.type === 'WIN_POT') won.set(action.player_seat, (won.get(action.player_seat) ?? 0) + action.amount);
  }
  return [...won].map(([seat, amount]) => ({ seat, amount }));
}

export function buildSteps(hand: ParsedHand): ReplayStep[] {
  const { actions } = hand;
  const all = actions.length;
  const end = playEnd(actions);
  const winners = winnersOf(hand);
  let current = hand.streets[0]?.street ?? 'PREFLOP';
  let posts = 0;
  while (posts < end && POSTS.has(actions[posts].type)) posts += 1;
  const steps: ReplayStep[] = [{ actionsApplied: posts, street: current, kind: 'deal' }];

  for (let c = posts; c < end; c += 1) {
    const action = actions[c];
    if (action.street !== current && action.street !== 'SHOWDOWN') {
      steps.push({ actionsApplied: c, street: action.street, kind: 'deal' });
      current = action.street;
    }
    steps.push({ actionsApplied: c + 1, street: action.street, kind: 'action', actionIdx: c });
  }

  const folded = new Set(actions.filter((a) => a.type === 'FOLD').map((a) => a.player_seat));
  const stayed = hand.players.filter((p) => !folded.has(p.seat)).length;
  const last = actions[end - 1];
  const unanswered = last !== undefined && (last.type === 'BET' || last.type === 'RAISE') && winners.length === 0;
  const showdown = stayed >= 2 && !unanswered;
  // The board is dealt out before anyone shows.
  if (showdown) {
    for (const street of hand.streets) {
      if (street.cards.length > 0 && streetOrder(street.street) > streetOrder(current)) {
        steps.push({ actionsApplied: end, street: street.street, kind: 'deal' });
        current = street.street;
      }
    }
  }
  // Then the cards shown or mucked; the pots collected are the award below, once each.
  for (let c = end; c < all; c += 1) {
    if (actions[c].type !== 'WIN_POT') steps.push({ actionsApplied: c + 1, street: current, kind: 'action', actionIdx: c });
  }
  if (showdown) steps.push({ actionsApplied: all, street: 'SHOWDOWN', kind: 'showdown' });

  if (winners.length > 0) {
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
