// The table after a number of a hand's actions: stacks, bets, pots, board, positions and what each
// seat shows, in big blinds. Pure, so every step can be computed (and tested) on its own.
import { normalPosition, positionsFromButton } from './positions';
import { streetOrder, winnersOf } from './steps';
import type { ParsedHand } from './types';
import { bigBlindUnit } from './units';

export interface ActionSize {
  kind: 'pot' | 'x';
  value: number;
}

export interface SeatView {
  pos: string;
  seat: number;
  seatIndex: number;
  folded: boolean;
  stackBB: number;
  betBB: number;
  toAct: boolean;
  isDealer: boolean;
  name: string;
  /** Absent: no cards shown; empty: two face-down cards. */
  cards?: string[];
  anteBB?: number;
  straddleBB?: number;
  isStraddler: boolean;
  actionKind?: string;
  actionAmountBB?: number;
  actionSize?: ActionSize;
  isHero: boolean;
  isWinner: boolean;
  winAmountBB?: number;
  wonChipsBB?: number;
}

export interface Pot {
  amountBB: number;
  eligibleSeats: number[];
}

export interface TableState {
  seats: SeatView[];
  board: string[];
  potBB: number;
  totalPotBB: number;
  streetPotBB: number;
  pots: Pot[];
  street: string;
  isShowdown: boolean;
  winnerSeats: number[];
}

export interface TableSettings {
  heroSeat?: number;
  mirror?: boolean;
  anonymize?: boolean;
  viewStreet?: string;
  award?: boolean;
  settled?: boolean;
  actionOnStepOnly?: boolean;
}

interface SeatRun {
  stack: number;
  streetBet: number;
  committed: number;
  active: boolean;
  allIn: boolean;
  lastAction: string | null;
  lastAmount: number;
  lastSize: ActionSize | null;
  revealed: boolean;
  ante: number;
  straddle: number;
}

const ALL_IN_LEFT = 0.000000001;
const BETS = new Set(['POST_SB', 'POST_BB', 'POST_STRADDLE', 'BET', 'RAISE', 'ALL_IN']);
const DECISIONS = new Set(['FOLD', 'CHECK', 'CALL', 'BET', 'RAISE', 'ALL_IN']);

export function deriveTableState(hand: ParsedHand, applied: number, settings: TableSettings = {}): TableState {
  const unit = bigBlindUnit(hand);
  const players = [...hand.players].sort((a, b) => a.seat - b.seat);
  const runs: SeatRun[] = players.map((p) => ({
    stack: p.initial_stack,
    streetBet: 0,
    committed: 0,
    active: true,
    allIn: false,
    lastAction: null,
    lastAmount: 0,
    lastSize: null,
    revealed: false,
    ante: 0,
    straddle: 0,
  }));
  const indexOfSeat = new Map<number, number>();
  players.forEach((p, i) => indexOfSeat.has(p.seat) || indexOfSeat.set(p.seat, i));

  const firstStreet = hand.streets[0];
  let street = firstStreet?.street ?? 'PREFLOP';
  let pot = firstStreet && firstStreet.street !== 'PREFLOP' ? firstStreet.pot_start : 0;

  const collect = (clear: boolean) => {
    for (const run of runs) {
      pot += run.streetBet;
      run.committed += run.streetBet;
      run.streetBet = 0;
      if (clear) {
        run.lastAction = null;
        run.lastSize = null;
      }
    }
  };

  const n = Math.min(Math.max(Math.round(Number.isFinite(applied) ? applied : 0), 0), hand.actions.length);
  for (let i = 0; i < n; i += 1) {
    const action = hand.actions[i];
    if (action.street !== street && action.street !== 'SHOWDOWN') {
      collect(true);
      street = action.street;
    }
    const at = indexOfSeat.get(action.player_seat);
    if (at === undefined) continue;
    const run = runs[at];
    const amount = action.amount;
    switch (action.type) {
      case 'POST_ANTE':
        if (amount > 0) {
          run.stack -= amount;
          pot += amount;
          run.ante += amount;
        }
        run.lastAction = 'POST_ANTE';
        break;
      case 'CALL':
        if (amount > 0) {
          run.stack -= amount;
          run.streetBet += amount;
        }
        run.lastAction = 'CALL';
        run.lastAmount = run.streetBet;
        run.allIn = run.allIn || run.stack <= ALL_IN_LEFT || action.is_all_in === true;
        break;
      case 'FOLD':
        run.active = false;
        run.lastAction = 'FOLD';
        break;
      case 'CHECK':
        run.lastAction = 'CHECK';
        break;
      case 'SHOW_CARDS':
        run.revealed = true;
        break;
      case 'MUCK':
        run.revealed = false;
        run.active = false;
        break;
      case 'WIN_POT':
        run.lastAction = 'WIN';
        run.lastAmount = amount;
        break;
      default:
        if (!BETS.has(action.type)) break;
        run.lastSize = action.type.startsWith('POST_') ? null : sizeOf(amount, street, pot, runs);
        if (amount - run.streetBet > 0) {
          run.stack -= amount - run.streetBet;
          run.streetBet = amount;
        }
        if (action.type === 'POST_STRADDLE') run.straddle = amount;
        run.lastAction = action.type;
        run.lastAmount = amount;
        run.allIn = run.allIn || run.stack <= ALL_IN_LEFT || action.is_all_in === true || action.type === 'ALL_IN';
    }
  }

  const allApplied = n === hand.actions.length;
  const winners = winnersOf(hand);
  if (settings.viewStreet !== undefined) {
    if (streetOrder(settings.viewStreet) > streetOrder(street)) {
      collect(true);
      street = settings.viewStreet;
    }
  } else if (allApplied && winners.length > 0) {
    collect(false);
  }

  const board: string[] = [];
  for (const s of hand.streets) {
    if (streetOrder(s.street) > streetOrder(street)) continue;
    for (const card of s.cards) if (!board.includes(card)) board.push(card);
  }

  const heroSeat = settings.heroSeat ?? players.find((p) => p.is_hero)?.seat;
  const count = players.length;
  const heroIndex = heroSeat === undefined ? -1 : players.findIndex((p) => p.seat === heroSeat);
  const dealerIndex = players.findIndex((p) => p.seat === hand.dealer_seat);
  const bottom = heroIndex >= 0 ? heroIndex : dealerIndex >= 0 ? dealerIndex : 0;

  const positions = seatPositions(
    hand,
    players.map((p) => p.seat),
    players.map((p) => p.position),
  );
  const active = runs.filter((run) => run.active).length;
  const isShowdown = settings.viewStreet !== undefined ? street === 'SHOWDOWN' : allApplied && board.length === 5 && active >= 2;

  const won = new Map<number, number>();
  for (const w of winners) won.set(w.seat, (won.get(w.seat) ?? 0) + w.amount);
  const winnerSeats = winners.length > 0 ? [...won.keys()] : players.filter((_, i) => runs[i].lastAction === 'WIN').map((p) => p.seat);
  // Once the pots are settled, the part of a bet nobody matched is back with its owner.
  const returned = settings.settled ? uncalled(runs) : null;
  const awarding = settings.viewStreet !== undefined ? settings.award === true || settings.settled === true : allApplied;

  const last = n > 0 ? hand.actions[n - 1] : undefined;
  const lastActor = last && DECISIONS.has(last.type) ? last.player_seat : undefined;
  const next = hand.actions[n];
  const nextActor = next && DECISIONS.has(next.type) ? next.player_seat : undefined;

  const seats: SeatView[] = players.map((player, i) => {
    const run = runs[i];
    const pos = positions[i];
    const folded = pos === '' || !run.active;
    const isHero = player.seat === heroSeat;
    const isWinner = awarding && winnerSeats.includes(player.seat);
    const winAmount = won.get(player.seat);
    const view: SeatView = {
      pos,
      seat: player.seat,
      seatIndex: count === 0 ? 0 : settings.mirror ? (bottom - i + count) % count : (i - bottom + count) % count,
      folded,
      stackBB: (run.stack + (settings.settled && isWinner ? (winAmount ?? 0) : 0) + (returned?.index === i ? returned.amount : 0)) / unit,
      betBB: run.streetBet / unit,
      toAct: nextActor === player.seat && run.active && pos !== '',
      isDealer: player.seat === hand.dealer_seat,
      name: settings.anonymize ? (isHero ? 'Hero' : `Player ${player.seat}`) : player.name,
      isStraddler: run.straddle > 0,
      isHero,
      isWinner,
    };
    if (!folded) view.cards = isHero || run.revealed || isShowdown ? player.cards : [];
    if (run.ante > 0) view.anteBB = run.ante / unit;
    if (run.straddle > 0) view.straddleBB = run.straddle / unit;
    const shows = !settings.actionOnStepOnly || lastActor === player.seat || run.lastAction === 'WIN';
    if (shows && run.lastAction !== null) {
      view.actionKind = run.lastAction;
      view.actionAmountBB = run.lastAmount / unit;
      if (run.lastSize) view.actionSize = run.lastSize;
    }
    if (isWinner && winAmount !== undefined) view.winAmountBB = winAmount / unit;
    if (settings.award && isWinner && winAmount !== undefined) view.wonChipsBB = winAmount / unit;
    return view;
  });

  const settling = settings.award === true || settings.settled === true;
  const streetBets = runs.reduce((sum, run) => sum + run.streetBet, 0);
  return {
    seats,
    board,
    potBB: settling ? 0 : pot / unit,
    totalPotBB: settling ? 0 : (pot + streetBets) / unit,
    streetPotBB: settling ? 0 : streetBets / unit,
    pots: settling
      ? []
      : sidePots(
          runs,
          players.map((p) => p.seat),
          unit,
        ),
    street,
    isShowdown,
    winnerSeats,
  };
}

/** A bet's size: a multiple of the bet it faces preflop, a share of the pot later. */
function sizeOf(amount: number, street: string, pot: number, runs: SeatRun[]): ActionSize | null {
  const bets = runs.map((run) => run.streetBet);
  const facing = Math.max(0, ...bets);
  if (amount <= facing) return null;
  if (street === 'PREFLOP') return facing > 0 ? { kind: 'x', value: amount / facing } : null;
  const total = pot + bets.reduce((a, b) => a + b, 0);
  return total > 0 ? { kind: 'pot', value: amount / total } : null;
}

function seatPositions(hand: ParsedHand, seats: number[], given: Array<string | undefined>): string[] {
  if (given.filter((p) => p !== undefined && p.trim() !== '').length >= 2) {
    return given.map((p) => (p === undefined ? '' : normalPosition(p)));
  }
  const count = seats.length;
  const names = positionsFromButton(count);
  const out = seats.map(() => '');
  if (count === 0 || names.length === 0) return out;
  // The seat after the button: after the dealer's seat number, also when nobody holds that seat.
  let start = seats.findIndex((seat) => seat > hand.dealer_seat);
  if (start < 0) start = 0;
  for (let k = 0; k < count; k += 1) out[(start + k) % count] = names[k] ?? '';
  return out;
}

/** The bet no other seat matched: the largest contribution's excess over the next largest, and its seat. */
function uncalled(runs: SeatRun[]): { index: number; amount: number } | null {
  let index = -1;
  let largest = 0;
  let next = 0;
  runs.forEach((run, i) => {
    const c = run.committed + run.streetBet;
    if (c > largest) {
      next = largest;
      largest = c;
      index = i;
    } else if (c > next) {
      next = c;
    }
  });
  return index >= 0 && largest > next ? { index, amount: largest - next } : null;
}

function sidePots(runs: SeatRun[], seats: number[], unit: number): Pot[] {
  const contributions = runs.map((run) => run.committed + run.streetBet);
  const activeIdx = runs.map((run, i) => (run.active ? i : -1)).filter((i) => i >= 0);
  if (activeIdx.length === 0) return [];
  const largest = Math.max(...activeIdx.map((i) => contributions[i]));
  const levels = [...new Set([...activeIdx.filter((i) => runs[i].allIn && contributions[i] < largest).map((i) => contributions[i]), largest])].sort(
    (a, b) => a - b,
  );
  const pots: Pot[] = [];
  let previous = 0;
  for (const level of levels) {
    const amount = contributions.reduce((sum, c) => sum + Math.max(0, Math.min(c, level) - previous), 0);
    if (amount > 0) {
      pots.push({ amountBB: amount / unit, eligibleSeats: activeIdx.filter((i) => contributions[i] >= level).map((i) => seats[i]) });
    }
    previous = level;
  }
  return pots;
}
