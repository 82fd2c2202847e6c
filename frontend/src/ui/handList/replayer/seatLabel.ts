// The right-hand label of a seat plate: a win, the action just made, or the stack.
import type { SeatView } from '../../../lib/replay/tableState';

export interface SeatLabel {
  text: string;
  colour: string;
  /** Smaller as the text grows: up to 8 characters at full size. */
  fontSize: number;
}

const POT_COLOURS: Array<[number, string]> = [
  [20, '#751808'],
  [40, '#981c09'],
  [60, '#f23e2b'],
  [78, '#f03031'],
  [115, '#ca2727'],
];
const X_STEPS = [2.2, 2.6, 3.2, 4.5, 8];
const SIX = ['#751808', '#981c09', '#f23e2b', '#f03031', '#ca2727', '#a51e1e'];

export function sizeText(size: NonNullable<SeatView['actionSize']>): string {
  if (size.kind === 'pot') return `${Math.round(size.value * 100)}%`;
  return `${String(Math.round(size.value * 10) / 10)}x`;
}

function sizeColour(size: SeatView['actionSize']): string {
  if (!size) return '#f23e2b';
  if (size.kind === 'pot') {
    const percent = size.value * 100;
    return POT_COLOURS.find(([limit]) => percent < limit)?.[1] ?? '#a51e1e';
  }
  const step = X_STEPS.findIndex((limit) => size.value < limit);
  return SIX[step < 0 ? 5 : step];
}

export function seatLabel(view: SeatView, amount: (valueBB: number) => string, narrow: boolean): SeatLabel {
  const base = narrow ? 12 : 12.5;
  const sized = (text: string, colour: string): SeatLabel => ({
    text,
    colour,
    fontSize: text.length <= 8 ? base : text.length === 9 ? base - 1.5 : base - 3,
  });
  if (view.isWinner) {
    return sized(view.winAmountBB !== undefined && view.winAmountBB > 0 ? `+${amount(view.winAmountBB)}` : 'WINNER', '#409245');
  }
  const kind = view.actionKind;
  const leftNothing = view.stackBB <= 0.000000001;
  const allIn = kind === 'ALL_IN' || ((kind === 'BET' || kind === 'RAISE' || kind === 'CALL') && leftNothing);
  const figure = view.actionAmountBB !== undefined && view.actionAmountBB > 0 ? amount(view.actionAmountBB) : null;
  switch (kind) {
    case 'BET':
    case 'RAISE':
    case 'ALL_IN': {
      const word = kind === 'ALL_IN' ? 'ALL-IN' : kind;
      const text = view.actionSize ? `${word} ${sizeText(view.actionSize)}` : figure ? `${word}${kind === 'RAISE' ? ' TO' : ''} ${figure}` : word;
      return sized(text, allIn ? '#fb4e04' : sizeColour(view.actionSize));
    }
    case 'CALL':
      return sized('CALL', allIn ? '#fb4e04' : '#409043');
    case 'CHECK':
      return sized('CHECK', '#409043');
    case 'FOLD':
      return sized('FOLD', '#3a7b92');
    default:
      return sized(amount(Math.round(view.stackBB * 10) / 10), '#161616');
  }
}
