// Which milestone a rise of today's hands has just passed, as the text of its notification.
import { countText } from '../numberText';
import type { TrackerSettings } from './settings';

// Notices are written in the en-US form whatever the player's locale.
const hands = (n: number) => countText(n, 'hand', undefined, 'en-US');

/**
 * The notice for a count that went from `previous` to `next` today, or null. A record day comes
 * first, then the daily goal, then a new block; only one is raised per rise.
 */
export function goalNotice(previous: number | null, next: number, settings: TrackerSettings, bestEarlierDay: number): string | null {
  if (previous === null || next <= previous) return null;
  if (bestEarlierDay > 0 && previous <= bestEarlierDay && next > bestEarlierDay) return `Record day · ${hands(next)}`;
  const goal = settings.daily_goal_hands;
  if (goal > 0 && previous < goal && next >= goal) return `Daily goal ✓ · ${hands(goal)}`;
  const size = settings.micro_goal_size.type === 'hands' ? settings.micro_goal_size.value : 0;
  if (Number.isFinite(size) && size > 0 && Math.floor(next / size) > Math.floor(previous / size)) {
    return `${hands(Math.floor(next / size) * size)} today`;
  }
  return null;
}
