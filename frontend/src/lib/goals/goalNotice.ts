// Which milestone a rise of today's hands has just passed, as the text of its notification.
import type { TrackerSettings } from './settings';

const grouped = (n: number) => new Intl.NumberFormat('en-US').format(n);

/**
 * The notice for a count that went from `previous` to `next` today, or null. A record day comes
 * first, then the daily goal, then a new block; only one is raised per rise.
 */
export function goalNotice(previous: number | null, next: number, settings: TrackerSettings, bestEarlierDay: number): string | null {
  if (previous === null || next <= previous) return null;
  if (bestEarlierDay > 0 && previous <= bestEarlierDay && next > bestEarlierDay) return `Record day · ${grouped(next)} hands`;
  const goal = settings.daily_goal_hands;
  if (goal > 0 && previous < goal && next >= goal) return `Daily goal ✓ · ${grouped(goal)} hands`;
  const size = settings.micro_goal_size.type === 'hands' ? settings.micro_goal_size.value : 0;
  if (Number.isFinite(size) && size > 0 && Math.floor(next / size) > Math.floor(previous / size)) {
    return `${grouped(Math.floor(next / size) * size)} hands today`;
  }
  return null;
}
