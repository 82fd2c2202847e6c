// The short action strip under each seat: X check, L limp, C call, B bet, R raise, AI all-in.
import type { ParsedHand } from './types';

export interface LogToken {
  text: string;
  street: string;
}

const PLAYED = new Set(['CHECK', 'CALL', 'BET', 'RAISE', 'ALL_IN']);
const STRIP_STREETS = new Set(['PREFLOP', 'FLOP', 'TURN', 'RIVER']);
export const STRIP_LENGTH = 8;

/** Each seat's tokens for the first `applied` actions (folds left out), the last eight kept. */
export function actionLogs(hand: ParsedHand, applied: number): Map<number, LogToken[]> {
  const logs = new Map<number, LogToken[]>();
  let preflopAggression = false;
  const n = Math.min(Math.max(0, Math.round(applied)), hand.actions.length);
  for (let i = 0; i < n; i += 1) {
    const action = hand.actions[i];
    if (!PLAYED.has(action.type) || !STRIP_STREETS.has(action.street)) continue;
    let text: string;
    if (action.type === 'ALL_IN' || action.is_all_in) text = 'AI';
    else if (action.type === 'CHECK') text = 'X';
    else if (action.type === 'CALL') text = action.street === 'PREFLOP' && !preflopAggression ? 'L' : 'C';
    else text = action.type === 'BET' ? 'B' : 'R';
    if (action.street === 'PREFLOP' && (action.type === 'BET' || action.type === 'RAISE' || action.type === 'ALL_IN')) {
      preflopAggression = true;
    }
    const log = logs.get(action.player_seat) ?? [];
    log.push({ text, street: action.street });
    logs.set(action.player_seat, log);
  }
  for (const [seat, log] of logs) if (log.length > STRIP_LENGTH) logs.set(seat, log.slice(-STRIP_LENGTH));
  return logs;
}
