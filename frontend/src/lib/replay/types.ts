// One poker hand as the replayer plays it, from the web service or read from the room's text.

export type Street = 'PREFLOP' | 'FLOP' | 'TURN' | 'RIVER' | 'SHOWDOWN';
export const STREETS: readonly Street[] = ['PREFLOP', 'FLOP', 'TURN', 'RIVER', 'SHOWDOWN'];

export type ActionType =
  | 'POST_SB'
  | 'POST_BB'
  | 'POST_STRADDLE'
  | 'POST_ANTE'
  | 'FOLD'
  | 'CHECK'
  | 'CALL'
  | 'BET'
  | 'RAISE'
  | 'ALL_IN'
  | 'SHOW_CARDS'
  | 'MUCK'
  | 'WIN_POT'
  | 'DEAL_CARDS';

export interface HandPlayer {
  seat: number;
  name: string;
  initial_stack: number;
  /** Card codes: a rank (2-9, T, J, Q, K, A) and a suit (s, h, d, c). */
  cards: string[];
  is_hero: boolean;
  position?: string;
}

export interface HandAction {
  player_seat: number;
  /** One of ActionType; anything else changes nothing on the table. */
  type: string;
  /** Posts, bets, raises and all-ins: the street total after the action; calls: the chips added. */
  amount: number;
  street: string;
  is_all_in?: boolean;
  action_index?: number;
}

export interface HandStreet {
  street: string;
  cards: string[];
  pot_start: number;
}

export interface ParsedHand {
  hand_id?: string;
  variant: string;
  stakes: { sb: number; bb: number; ante?: number };
  currency?: string;
  table_name?: string;
  site?: string;
  date?: string;
  dealer_seat: number;
  max_players: number;
  players: HandPlayer[];
  actions: HandAction[];
  streets: HandStreet[];
  winners: Array<{ seat: number; amount: number }>;
}

const CARD = /^[2-9TJQKA][shdc]$/;
export const isCard = (value: unknown): value is string => typeof value === 'string' && CARD.test(value);

/** Amounts beyond this are no real chips: they read as nothing. */
export const AMOUNT_LIMIT = 1e12;
const amount = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) && Math.abs(value) <= AMOUNT_LIMIT ? value : 0);
const integer = (value: unknown, fallback: number): number => (typeof value === 'number' && Number.isSafeInteger(value) ? value : fallback);
const text = (value: unknown): string | undefined => (typeof value === 'string' ? value : undefined);
const object = (value: unknown): Record<string, unknown> | null =>
  typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);

/** Cards of a reply: a list of codes, or one text of codes written together ("AhKd"). */
export function readCards(value: unknown): string[] {
  if (typeof value === 'string') return value.match(/[2-9TJQKA][shdc]/g) ?? [];
  return list(value).filter(isCard);
}

/**
 * A reply of the service as a hand, or null when it is not an object with a players list. Members
 * of the wrong type read as empty, bad cards are dropped, amounts that are no numbers read as 0,
 * and players without a seat number are left out.
 */
export function readParsedHand(reply: unknown): ParsedHand | null {
  const hand = object(reply);
  if (!hand || !Array.isArray(hand.players)) return null;
  const stakes = object(hand.stakes) ?? {};
  const players: HandPlayer[] = [];
  for (const raw of hand.players) {
    const p = object(raw);
    if (!p || !Number.isSafeInteger(p.seat)) continue;
    const player: HandPlayer = {
      seat: p.seat as number,
      name: text(p.name) ?? '',
      initial_stack: amount(p.initial_stack),
      cards: readCards(p.cards),
      is_hero: p.is_hero === true,
    };
    const position = text(p.position);
    if (position !== undefined) player.position = position;
    players.push(player);
  }
  const actions: HandAction[] = [];
  for (const raw of list(hand.actions)) {
    const a = object(raw);
    if (!a || typeof a.type !== 'string') continue;
    const action: HandAction = {
      player_seat: integer(a.player_seat, -1),
      type: a.type,
      amount: amount(a.amount),
      street: text(a.street) ?? 'PREFLOP',
    };
    if (typeof a.is_all_in === 'boolean') action.is_all_in = a.is_all_in;
    if (Number.isSafeInteger(a.action_index)) action.action_index = a.action_index as number;
    actions.push(action);
  }
  const streets: HandStreet[] = [];
  for (const raw of list(hand.streets)) {
    const s = object(raw);
    if (!s || typeof s.street !== 'string') continue;
    streets.push({ street: s.street, cards: readCards(s.cards), pot_start: amount(s.pot_start) });
  }
  const winners: ParsedHand['winners'] = [];
  for (const raw of list(hand.winners)) {
    const w = object(raw);
    if (w && Number.isSafeInteger(w.seat)) winners.push({ seat: w.seat as number, amount: amount(w.amount) });
  }
  const parsed: ParsedHand = {
    variant: text(hand.variant) ?? '',
    stakes: { sb: amount(stakes.sb), bb: amount(stakes.bb), ante: amount(stakes.ante) },
    dealer_seat: integer(hand.dealer_seat, 0),
    max_players: integer(hand.max_players, players.length),
    players,
    actions,
    streets,
    winners,
  };
  for (const key of ['hand_id', 'currency', 'table_name', 'site', 'date'] as const) {
    const value = text(hand[key]);
    if (value !== undefined) parsed[key] = value;
  }
  return parsed;
}
