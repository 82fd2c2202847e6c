// The sample player of the development stand-ins: some 6,000 hands of six-handed No Limit Hold'em
// cash games at two rooms (Winamax and PokerStars, in euros), played in sessions over the last six
// weeks, the last one ending a little before the start. The hands are dealt and played out by a
// small rule-based table from a fixed seed, so every start shows the same hands, dated back from
// the start: blinds, bets and side pots add up, showdowns are won by the best hand, and each hand
// has the room's own text beside its structured form.
//
//   const player = samplePlayer({ now: Date.now() / 1000 });
//   player.hands      // oldest first; see `Hand` below
//   player.sessions   // {start, end, site, tables}
import { pathToFileURL } from 'node:url';

const DAY = 86_400;
const CATEGORY_NAMES = ['HighCard', 'Pair', 'TwoPair', 'Trips', 'Straight', 'Flush', 'FullHouse', 'Quads', 'StraightFlush'];
const RANKS = '23456789TJQKA';
const SUITS = 'cdhs';
const STREETS = ['PREFLOP', 'FLOP', 'TURN', 'RIVER'];

export const ROOMS = [
  {
    site: 'Winamax',
    hero: 'SelvaHero',
    stakes: [
      { name: 'NL10', sb: 0.05, bb: 0.1 },
      { name: 'NL25', sb: 0.1, bb: 0.25 },
    ],
    tables: ['Nice 05', 'Lyon 12', 'Biarritz 03', 'Annecy 21', 'Colmar 08', 'Menton 17'],
    names: ['Léa_b', 'MaxouLeFou', 'Zoé44', 'pti_caillou', 'RiverRat_33', 'Bluffator', 'kiki_allin', 'Jojo1987', 'NitNat', 'LeGrandBleu'],
    regulars: ['Grindeur_75', 'S4turne', 'TankTop', 'MrFoldEquity', 'AceLyon', 'Vicomte', 'sbrcl', 'Pouletfrit', 'Quentin_b', 'Eclipse89'],
  },
  {
    site: 'PokerStars',
    hero: 'SelvaHero',
    stakes: [
      { name: 'NL5', sb: 0.02, bb: 0.05 },
      { name: 'NL10', sb: 0.05, bb: 0.1 },
    ],
    tables: ['Alcor III', 'Hydra IV', 'Vega II', 'Nunki', 'Ariel V', 'Thule'],
    names: ['Bob7', 'Annie_Q', 'donkmaster', 'fishy_joe', 'CallStation9', 'lucky_luke', 'Kat.Marie', 'hoover42', 'Mr Bean88', 'tiltproof'],
    regulars: ['grinder2k', 'Nordic_Reg', 'x_3betz_x', 'Quadzilla', 'Vlad.P', 'ColdCaller', 'TAGteam', 'EV_plus', 'sh0vey', 'Polarized'],
  },
];

// How each kind of player plays: the starting hands they open, call an open and three-bet with
// (startingScore), how often they limp, and how often they bet, raise or call without a hand of
// their own after the flop.
const STYLES = {
  hero: { open: 17, limp: 0, call: 21, threeBet: 24, bet: 0.6, raise: 0.5, stick: 0.12, alias: 'HERO' },
  reg: { open: 17, limp: 0, call: 21, threeBet: 25, bet: 0.55, raise: 0.35, stick: 0.18, alias: 'REG' },
  fish: { open: 19, limp: 0.7, call: 13, threeBet: 27, bet: 0.3, raise: 0.15, stick: 0.45, alias: 'FISH_PASSIVE' },
};

/** A starting hand's worth: a pair above any two cards, then high cards, suited and connected ones. */
function startingScore([a, b]) {
  const high = Math.max(RANKS.indexOf(a[0]), RANKS.indexOf(b[0]));
  const low = Math.min(RANKS.indexOf(a[0]), RANKS.indexOf(b[0]));
  if (high === low) return 18 + high;
  return high + low + (a[1] === b[1] ? 2 : 0) + (high - low === 1 ? 1 : 0);
}

/** A seeded random source (mulberry32): the same numbers on every start. */
export function seeded(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const pick = (random, list) => list[Math.floor(random() * list.length)];
const cents = (amount) => Math.round(amount * 100) / 100;

// --- hand values --------------------------------------------------------------------------------

/** The best five-card value of five to seven cards: a number that orders hands, and its category. */
export function handValue(cards) {
  const counts = new Array(13).fill(0);
  const suited = [[], [], [], []];
  let seen = 0;
  for (const card of cards) {
    const rank = RANKS.indexOf(card[0]);
    counts[rank] += 1;
    suited[SUITS.indexOf(card[1])].push(rank);
    seen |= 1 << rank;
  }
  const straightTop = (mask) => {
    const bits = mask | (mask & (1 << 12) ? 1 << 13 : 0);
    for (let top = 12; top >= 3; top -= 1) {
      // Ranks top-4 .. top, the ace also below the deuce (bit 13 stands for it there).
      let run = true;
      for (let r = top; r > top - 5; r -= 1) run &&= r < 0 ? (bits & (1 << 13)) !== 0 : (bits & (1 << r)) !== 0;
      if (run) return top;
    }
    return null;
  };
  const value = (category, kickers) => kickers.slice(0, 5).reduce((total, rank) => total * 15 + rank + 1, category);
  const flush = suited.find((list) => list.length >= 5);
  if (flush) {
    const top = straightTop(flush.reduce((mask, rank) => mask | (1 << rank), 0));
    if (top !== null) return { value: value(8, [top]), category: 8 };
  }
  // Ranks by how often they come, then by height.
  const ordered = [];
  for (let count = 4; count >= 1; count -= 1) for (let rank = 12; rank >= 0; rank -= 1) if (counts[rank] === count) ordered.push(rank);
  const first = counts[ordered[0]];
  const second = ordered.length > 1 ? counts[ordered[1]] : 0;
  const rest = (...taken) => ordered.filter((rank) => !taken.includes(rank));
  if (first === 4) return { value: value(7, [ordered[0], ...rest(ordered[0])]), category: 7 };
  if (first === 3 && second >= 2) return { value: value(6, [ordered[0], ordered[1]]), category: 6 };
  if (flush)
    return {
      value: value(
        5,
        [...flush].sort((a, b) => b - a),
      ),
      category: 5,
    };
  const straight = straightTop(seen);
  if (straight !== null) return { value: value(4, [straight]), category: 4 };
  if (first === 3) return { value: value(3, ordered), category: 3 };
  if (first === 2 && second === 2) return { value: value(2, [ordered[0], ordered[1], ...rest(ordered[0], ordered[1])]), category: 2 };
  if (first === 2) return { value: value(1, ordered), category: 1 };
  return { value: value(0, ordered), category: 0 };
}

const RANK_WORDS = ['Deuces', 'Threes', 'Fours', 'Fives', 'Sixes', 'Sevens', 'Eights', 'Nines', 'Tens', 'Jacks', 'Queens', 'Kings', 'Aces'];
const RANK_WORD = ['Two', 'Three', 'Four', 'Five', 'Six', 'Seven', 'Eight', 'Nine', 'Ten', 'Jack', 'Queen', 'King', 'Ace'];

/** The words a room's showdown line gives a made hand ("a pair of Kings", "high card Ace"). */
function valueWords(cards) {
  const { category } = handValue(cards);
  const counts = new Map();
  for (const card of cards) counts.set(RANKS.indexOf(card[0]), (counts.get(RANKS.indexOf(card[0])) ?? 0) + 1);
  const groups = [...counts.entries()].sort((a, b) => b[1] - a[1] || b[0] - a[0]);
  if (category === 1) return `a pair of ${RANK_WORDS[groups[0][0]]}`;
  if (category === 2) return `two pair, ${RANK_WORDS[groups[0][0]]} and ${RANK_WORDS[groups[1][0]]}`;
  if (category === 3) return `three of a kind, ${RANK_WORDS[groups[0][0]]}`;
  if (category === 0) return `high card ${RANK_WORD[groups[0][0]]}`;
  return ['', '', '', '', 'a straight', 'a flush', 'a full house', 'four of a kind', 'a straight flush'][category];
}

// --- playing a hand -----------------------------------------------------------------------------

function positionsOf(count) {
  return (
    { 2: ['BTN', 'BB'], 3: ['SB', 'BB', 'BTN'], 4: ['SB', 'BB', 'CO', 'BTN'], 5: ['SB', 'BB', 'HJ', 'CO', 'BTN'] }[count] ?? [
      'SB',
      'BB',
      'UTG',
      'HJ',
      'CO',
      'BTN',
    ]
  );
}

/**
 * Plays one hand at a table: `seats` in seat order ({seat, name, stack, style}), `button` the
 * button's seat. Returns what happened: the players with their cards and positions, the actions in
 * the order they were taken (amounts as the structured hand has them: a call adds its amount, a
 * bet, raise or post brings the street's bet to it), the board, the pots' winners and the rake.
 */
export function playHand(random, seats, button, stake) {
  const deck = [];
  for (const rank of RANKS) for (const suit of SUITS) deck.push(rank + suit);
  for (let i = deck.length - 1; i > 0; i -= 1) {
    const j = Math.floor(random() * (i + 1));
    [deck[i], deck[j]] = [deck[j], deck[i]];
  }
  // Acting order from the small blind: the seats after the button first.
  const at = seats.findIndex((s) => s.seat === button);
  const order = seats.map((_, i) => seats[(at + 1 + i) % seats.length]);
  const names = positionsOf(order.length);
  const players = order.map((s, i) => ({
    seat: s.seat,
    name: s.name,
    style: s.style,
    hero: s.hero,
    position: names[i],
    cards: [deck.pop(), deck.pop()],
    start: s.stack,
    left: s.stack,
    bet: 0,
    put: 0,
    folded: false,
    allIn: false,
  }));
  const board = [];
  const actions = [];
  let street = 'PREFLOP';
  let level = 0;
  let raises = 0;
  let aggressor = null;
  let lastRaise = stake.bb;

  const act = (p, type, amount, extra = {}) => {
    actions.push({ seat: p.seat, type, amount: cents(amount), street, allIn: p.allIn, ...extra });
  };
  // Brings the player's street bet to `to` (at most their stack): a post, a bet, a raise, or a call
  // of the whole stack when it does not reach the street's bet.
  const putTo = (p, to, type) => {
    const before = level;
    const add = Math.min(to - p.bet, p.left);
    p.left = cents(p.left - add);
    p.bet = cents(p.bet + add);
    p.put = cents(p.put + add);
    if (p.left <= 0) p.allIn = true;
    if (type === 'POST_SB' || type === 'POST_BB') {
      level = Math.max(level, p.bet);
      act(p, type, p.bet, { added: add });
      return;
    }
    if (p.bet <= before) {
      act(p, 'CALL', add, { added: add });
      return;
    }
    const raisedBy = cents(p.bet - before);
    lastRaise = Math.max(lastRaise, raisedBy);
    level = p.bet;
    raises += 1;
    aggressor = p;
    act(p, p.allIn ? 'ALL_IN' : before === 0 ? 'BET' : 'RAISE', p.bet, { added: add, raisedBy });
  };
  const call = (p) => {
    const add = Math.min(level - p.bet, p.left);
    p.left = cents(p.left - add);
    p.bet = cents(p.bet + add);
    p.put = cents(p.put + add);
    if (p.left <= 0) p.allIn = true;
    act(p, 'CALL', add, { added: add });
  };
  const pot = () => cents(players.reduce((sum, p) => sum + p.put, 0));
  const live = () => players.filter((p) => !p.folded);
  const strength = (p) => (board.length === 0 ? 0 : handValue([...p.cards, ...board]).category);

  // A player's choice by the strength of their cards and their style: how good a starting hand
  // they play, and how often they bet, call or give up after the flop.
  const decide = (p) => {
    const style = STYLES[p.style];
    const facing = level - p.bet;
    const r = random();
    if (street === 'PREFLOP') {
      const score = startingScore(p.cards);
      if (raises === 0) {
        if (facing === 0) return score >= style.open + 4 ? { raise: stake.bb * 3.5 } : { check: true };
        if (score >= style.open) return { raise: stake.bb * (2.5 + live().filter((q) => q.put > 0 && q !== p).length - 2) };
        if (score >= style.open - 3 && r < style.limp) return { call: true };
        return { fold: true };
      }
      if (score >= style.threeBet + 3 * (raises - 1)) return { raise: raises >= 2 ? p.left + p.bet : level * 3 };
      const defend = p.position === 'BB' ? 3 : 0;
      return score >= style.call - defend + 2 * (raises - 1) ? { call: true } : { fold: true };
    }
    // What the player's own cards add to the board: 1 a pair of their own, 2 two pair, ...
    const made = strength(p) - handValue(board).category;
    const size = cents(pot() * (0.4 + random() * 0.35));
    if (facing === 0) {
      const betting = aggressor === p ? style.bet : style.bet / 3;
      return made >= 2 || (made >= 1 && r < 0.6) || r < betting ? { raise: Math.max(size, stake.bb) } : { check: true };
    }
    if (made >= 2 && r < style.raise) return { raise: level * 2.5 + pot() * 0.2 };
    return made >= 1 || r < style.stick ? { call: true } : { fold: true };
  };

  const round = () => {
    // Everyone still able to act acts until each has matched the street's bet since its last raise.
    let start = street === 'PREFLOP' ? 2 % players.length : 0;
    if (street === 'PREFLOP' && players.length === 2) start = 0;
    const queue = [];
    for (let i = 0; i < players.length; i += 1) queue.push(players[(start + i) % players.length]);
    const acted = new Set();
    while (queue.length > 0) {
      const p = queue.shift();
      if (p.folded || p.allIn) continue;
      if (live().length === 1) break;
      if (acted.has(p) && p.bet === level) continue;
      if (live().filter((q) => !q.allIn).length === 1 && p.bet === level) break;
      const choice = decide(p);
      acted.add(p);
      if (choice.fold && level > p.bet) {
        p.folded = true;
        act(p, 'FOLD', 0);
      } else if (choice.raise !== undefined && p.left > level - p.bet) {
        const to = cents(Math.max(choice.raise, level + lastRaise));
        putTo(p, to, 'RAISE');
        // Everyone else acts again.
        const at = players.indexOf(p);
        for (let i = 1; i < players.length; i += 1) queue.push(players[(at + i) % players.length]);
      } else if (level > p.bet) {
        call(p);
      } else {
        act(p, 'CHECK', 0);
      }
    }
  };

  const sb = players.length === 2 ? players[1] : players[0];
  const bbPlayer = players.length === 2 ? players[0] : players[1];
  // Heads-up the button posts the small blind; the order above puts the big blind first there.
  putTo(sb, stake.sb, 'POST_SB');
  putTo(bbPlayer, stake.bb, 'POST_BB');
  level = stake.bb;
  round();
  const streetsSeen = [{ street: 'PREFLOP', cards: [], pot_start: 0 }];
  for (const [name, count] of [
    ['FLOP', 3],
    ['TURN', 1],
    ['RIVER', 1],
  ]) {
    if (live().length < 2) break;
    const potStart = pot();
    for (const p of players) p.bet = 0;
    level = 0;
    raises = 0;
    lastRaise = stake.bb;
    street = name;
    deck.pop();
    const cards = Array.from({ length: count }, () => deck.pop());
    board.push(...cards);
    streetsSeen.push({ street: name, cards, pot_start: potStart });
    if (live().filter((p) => !p.allIn).length >= 2) round();
  }

  // A bet nobody called goes back to its maker.
  let returned = null;
  const byPut = [...players].sort((a, b) => b.put - a.put);
  if (byPut[0].put > (byPut[1]?.put ?? 0)) {
    const top = byPut[0];
    const amount = cents(top.put - (byPut[1]?.put ?? 0));
    top.put = cents(top.put - amount);
    top.left = cents(top.left + amount);
    returned = { seat: top.seat, amount };
  }

  // Pots by contribution level, each to the best hand among those in it.
  const total = pot();
  const rake = board.length > 0 ? Math.min(cents(Math.floor(total * 5) / 100), cents(stake.bb * 3)) : 0;
  const levels = [...new Set(players.map((p) => p.put).filter((v) => v > 0))].sort((a, b) => a - b);
  const showdown = live().length > 1;
  const valueOf = new Map(live().map((p) => [p, showdown ? handValue([...p.cards, ...board]).value : 0]));
  const won = new Map();
  let below = 0;
  let rakeLeft = rake;
  for (const top of levels) {
    let amount = 0;
    for (const p of players) amount += Math.max(0, Math.min(p.put, top) - below);
    amount = cents(amount);
    const takeRake = Math.min(rakeLeft, amount);
    rakeLeft = cents(rakeLeft - takeRake);
    amount = cents(amount - takeRake);
    const eligible = live().filter((p) => p.put >= top);
    if (eligible.length > 0 && amount > 0) {
      const best = Math.max(...eligible.map((p) => valueOf.get(p)));
      const winners = eligible.filter((p) => valueOf.get(p) === best);
      const share = cents(Math.floor((amount / winners.length) * 100) / 100);
      winners.forEach((p, i) => won.set(p, cents((won.get(p) ?? 0) + (i === 0 ? cents(amount - share * (winners.length - 1)) : share))));
    }
    below = top;
  }
  for (const [p, amount] of won) p.left = cents(p.left + amount);

  return { players, actions, board, streets: streetsSeen, returned, rake, total, won, showdown };
}

// --- the player's hands -------------------------------------------------------------------------

const pad = (n, width = 2) => String(n).padStart(width, '0');
const utc = (seconds) => {
  const d = new Date(seconds * 1000);
  return {
    y: d.getUTCFullYear(),
    mo: pad(d.getUTCMonth() + 1),
    d: pad(d.getUTCDate()),
    h: pad(d.getUTCHours()),
    mi: pad(d.getUTCMinutes()),
    s: pad(d.getUTCSeconds()),
  };
};
export const timestampOf = (seconds) => {
  const t = utc(seconds);
  return `${t.y}-${t.mo}-${t.d} ${t.h}:${t.mi}:${t.s}`;
};

/** Sessions (two to four tables of one room, an hour or two) over the last six weeks, the last one still going at `now`. */
function plannedSessions(random, now, count) {
  const sessions = [];
  let end = now;
  for (let i = 0; i < count; i += 1) {
    const room = ROOMS[i % 2 === 0 ? 0 : 1];
    const length = Math.round((50 + random() * 90) * 60);
    sessions.unshift({ start: end - length, end, room, stake: room.stakes[random() < 0.65 ? 0 : 1], tables: 2 + Math.floor(random() * 3) });
    end -= length + Math.round((0.5 + random() * 2.2) * DAY * (i === 0 ? 0.3 : 1));
  }
  return sessions;
}

/** A table of a session: its name, the players seated (the hero among them), the button, and when its first hand starts. */
function seatTable(random, session, name) {
  const { room, stake } = session;
  const heroSeat = 1 + Math.floor(random() * 6);
  const seats = [];
  for (let seat = 1; seat <= 6; seat += 1) {
    const hero = seat === heroSeat;
    if (!hero && random() < 0.08) continue;
    const regular = random() < 0.55;
    seats.push({
      seat,
      name: hero ? room.hero : pick(random, regular ? room.regulars : room.names),
      style: hero ? 'hero' : regular ? 'reg' : 'fish',
      hero,
      stack: cents(stake.bb * (hero ? 100 : 40 + Math.floor(random() * 160))),
    });
  }
  // A name seated twice takes another.
  const seen = new Set();
  for (const s of seats) {
    while (seen.has(s.name)) s.name = `${s.name}${Math.floor(random() * 10)}`;
    seen.add(s.name);
  }
  return { name, seats, button: seats[0].seat, number: 100 + Math.floor(random() * 900), next: session.start + Math.floor(random() * 60) };
}

/** Plays the table's next hand at its time and moves the table on: the hand as the service keeps it. */
function playNext(random, numbers, session, table) {
  const { room, stake } = session;
  const time = table.next;
  table.next += 45 + Math.floor(random() * 70);
  const played = playHand(random, table.seats, table.button, stake);
  numbers[room.site] += 1 + Math.floor(random() * 3);
  const hero = played.players.find((p) => p.hero);
  const net = cents(hero.left - hero.start);
  // Stacks carry on (a busted or short stack tops up to its buy-in); the button moves on.
  for (const p of played.players) {
    const seat = table.seats.find((s) => s.seat === p.seat);
    seat.stack = p.left < stake.bb * 40 ? cents(stake.bb * (seat.hero ? 100 : 40 + Math.floor(random() * 160))) : p.left;
  }
  const button = table.button;
  const at = table.seats.findIndex((s) => s.seat === table.button);
  table.button = table.seats[(at + 1) % table.seats.length].seat;
  return {
    id: room.site === 'PokerStars' ? String(numbers.PokerStars) : `${table.number}-${numbers.Winamax}-${time}`,
    hand_id: `${room.site === 'PokerStars' ? 'ps' : 'wmx'}-${numbers[room.site]}`,
    site: room.site,
    currency: 'EUR',
    stake,
    table: table.name,
    time,
    button,
    played,
    net,
    net_bb: cents(net / stake.bb),
    session: session.start,
  };
}

/**
 * The sample player's hands: each with its room, stake, table, time, the hand as played and the
 * hero's result, in money and big blinds. The last session is still going: `live.playUntil(t)`
 * plays its tables on up to the time t and answers the new hands.
 */
export function samplePlayer({ now = Math.floor(Date.now() / 1000), sessions: sessionCount = 30, seed = 20260101 } = {}) {
  const random = seeded(seed);
  const sessions = plannedSessions(random, now, sessionCount);
  const numbers = { Winamax: 1_800_000, PokerStars: 251_300_000_000 };
  const playUntil = (session, until) => {
    const hands = [];
    for (;;) {
      const table = session.live.reduce((first, t) => (t.next < first.next ? t : first));
      if (table.next > until) break;
      hands.push(playNext(random, numbers, session, table));
    }
    session.end = Math.max(session.end, until);
    return hands;
  };
  const hands = [];
  for (const session of sessions) {
    const names = [...session.room.tables].sort(() => random() - 0.5).slice(0, session.tables);
    session.live = names.map((name) => seatTable(random, session, name));
    hands.push(...playUntil(session, session.end));
  }
  hands.sort((a, b) => a.time - b.time);
  const last = sessions[sessions.length - 1];
  return {
    hands,
    sessions: sessions.map(({ start, end, room, stake, live }) => ({ start, end, site: room.site, stake: stake.name, tables: live.map((t) => t.name) })),
    live: { site: last.room.site, stake: last.stake, tables: last.live.map((t) => t.name), playUntil: (until) => playUntil(last, until) },
  };
}

// --- what the hero did --------------------------------------------------------------------------

/** Whether the hero put money in before the flop of their own will, and whether by a raise. */
export function preflopOf(hand) {
  const hero = hand.played.players.find((p) => p.hero);
  const own = hand.played.actions.filter((a) => a.street === 'PREFLOP' && a.seat === hero.seat);
  return {
    vpip: own.some((a) => a.type === 'CALL' || a.type === 'RAISE' || a.type === 'ALL_IN' || a.type === 'BET'),
    pfr: own.some((a) => a.type === 'RAISE' || a.type === 'BET' || (a.type === 'ALL_IN' && a.raisedBy > 0)),
  };
}

/** The hero's stack in big blinds at the start, as the stack buckets of the results name it. */
export function stackBucketOf(hand) {
  const bb = hand.played.players.find((p) => p.hero).start / hand.stake.bb;
  const bounds = [
    [8, '0-8bb', '5BB'],
    [13, '8-13bb', '10BB'],
    [18, '13-18bb', '15BB'],
    [27, '18-27bb', '20BB'],
    [36, '27-36bb', '30BB'],
    [45, '36-45bb', '40BB'],
    [60, '45-60bb', '50BB'],
    [80, '60-80bb', '70BB'],
    [120, '80-120bb', '100BB'],
    [150, '120-150bb', '135BB'],
  ];
  const found = bounds.find(([top]) => bb < top);
  return found ? { bucket: found[1], label: found[2] } : { bucket: '150bb+', label: '150BB+' };
}

/** The hero's result, the part of it from hands that ended without a showdown, and the all-in expectation. */
export function resultsOf(hand) {
  const { played } = hand;
  const hero = played.players.find((p) => p.hero);
  const withoutShowdown = played.showdown && !hero.folded ? 0 : hand.net;
  // An all-in before the river is worth the hero's share of the pot by the cards still to come,
  // counted over every run-out of the next card (the river only, where the turn was out).
  let ev = hand.net;
  const allInStreet = played.actions.find((a) => a.allIn)?.street;
  const contested = played.players.filter((p) => !p.folded);
  if (played.showdown && allInStreet && allInStreet !== 'RIVER' && contested.includes(hero)) {
    const known = STREETS.indexOf(allInStreet) === 0 ? 0 : STREETS.indexOf(allInStreet) + 2;
    const shown = played.board.slice(0, known);
    const used = new Set([...contested.flatMap((p) => p.cards), ...shown]);
    const rest = [];
    for (const rank of RANKS) for (const suit of SUITS) if (!used.has(rank + suit)) rest.push(rank + suit);
    const runs = 200;
    const random = seeded(Number(String(hand.time).slice(-6)));
    let share = 0;
    for (let i = 0; i < runs; i += 1) {
      const board = [...shown];
      const pool = [...rest];
      while (board.length < 5) board.push(pool.splice(Math.floor(random() * pool.length), 1)[0]);
      const values = contested.map((p) => handValue([...p.cards, ...board]).value);
      const best = Math.max(...values);
      const winners = values.filter((v) => v === best).length;
      if (values[contested.indexOf(hero)] === best) share += 1 / winners;
    }
    const pot = played.total - played.rake - (played.returned ? 0 : 0);
    ev = cents((share / runs) * pot - hero.put);
  }
  return { won: hand.net, won_ev: ev, won_without_showdown: withoutShowdown };
}

// --- the forms the service gives -----------------------------------------------------------------

/** The structured hand of the hand dialog. */
export function parsedHand(hand) {
  const { played } = hand;
  const actions = played.actions.map((a) => ({
    player_seat: a.seat,
    type: a.type,
    amount: a.amount,
    street: a.street,
    ...(a.allIn ? { is_all_in: true } : {}),
  }));
  if (played.showdown) {
    for (const p of played.players.filter((q) => !q.folded)) actions.push({ player_seat: p.seat, type: 'SHOW_CARDS', amount: 0, street: 'SHOWDOWN' });
  }
  for (const [p, amount] of played.won) actions.push({ player_seat: p.seat, type: 'WIN_POT', amount, street: 'SHOWDOWN' });
  return {
    hand_id: hand.hand_id,
    variant: 'NL Holdem',
    stakes: { sb: hand.stake.sb, bb: hand.stake.bb, ante: 0 },
    currency: hand.currency,
    table_name: hand.table,
    site: hand.site,
    date: new Date(hand.time * 1000).toISOString().slice(0, 19),
    dealer_seat: hand.button,
    max_players: 6,
    players: played.players
      .map((p) => ({
        seat: p.seat,
        name: p.name,
        initial_stack: p.start,
        cards: p.hero || (played.showdown && !p.folded) ? p.cards : [],
        is_hero: p.hero,
        position: p.position,
      }))
      .sort((a, b) => a.seat - b.seat),
    actions,
    streets: played.streets,
    winners: [...played.won].map(([p, amount]) => ({ seat: p.seat, amount })),
  };
}

const STREET_KEYS = { PREFLOP: 'pf', FLOP: 'flop', TURN: 'turn', RIVER: 'river' };
const TOKEN = { FOLD: 'F', CHECK: 'X', CALL: 'C', BET: 'B', RAISE: 'R', ALL_IN: 'A' };

/** A row of the hands list: the hero first among the seats, amounts in big blinds. */
export function handRow(hand, marked) {
  const { played } = hand;
  const hero = played.players.find((p) => p.hero);
  const involved = [hero, ...played.players.filter((p) => !p.hero && p.put > (p.position === 'SB' ? hand.stake.sb : p.position === 'BB' ? hand.stake.bb : 0))];
  const tokens = { pf: [], flop: [], turn: [], river: [] };
  for (const a of played.actions) {
    if (a.type === 'POST_SB' || a.type === 'POST_BB') continue;
    const index = involved.findIndex((p) => p.seat === a.seat);
    const token = { t: TOKEN[a.type] };
    if (a.type !== 'FOLD' && a.type !== 'CHECK') token.amt = cents(a.amount / hand.stake.bb);
    if (index === 0) token.subject = true;
    else if (index > 0) token.p = index;
    tokens[STREET_KEYS[a.street]].push(token);
  }
  const seen = played.board.length;
  const strength =
    seen > 0
      ? CATEGORY_NAMES[handValue([...hero.cards, ...played.board]).category] + (handValue(played.board).category === 1 && seen >= 3 ? '+BoardPair' : '')
      : CATEGORY_NAMES[hero.cards[0][0] === hero.cards[1][0] ? 1 : 0];
  return {
    hand_id: hand.hand_id,
    hole_cards: hero.cards,
    board: played.board,
    action_tokens: tokens,
    seats: involved.map((p) => (p.hero ? { pos: p.position } : { pos: p.position, alias: STYLES[p.style].alias })),
    strength,
    net_won: hand.net_bb,
    timestamp: timestampOf(hand.time),
    raw_text: roomText(hand),
    ...(marked ? { marked: true } : {}),
  };
}

// --- the rooms' texts ---------------------------------------------------------------------------

const money = (site, amount) => {
  const text = amount.toFixed(2);
  return site === 'Winamax' ? `${text.endsWith('.00') ? text.slice(0, -3) : text}€` : `€${text}`;
};

/** The hand as the room writes it into its hand-history file. */
export function roomText(hand) {
  const { played, site } = hand;
  const m = (amount) => money(site, amount);
  const name = new Map(played.players.map((p) => [p.seat, p.name]));
  const t = utc(hand.time);
  const lines = [];
  const winamax = site === 'Winamax';
  const seatsInOrder = [...played.players].sort((a, b) => a.seat - b.seat);
  if (winamax) {
    lines.push(
      `Winamax Poker - CashGame - HandId: #${hand.id} - Holdem no limit (${m(hand.stake.sb)}/${m(hand.stake.bb)}) - ${t.y}/${t.mo}/${t.d} ${t.h}:${t.mi}:${t.s} UTC`,
    );
    lines.push(`Table: '${hand.table}' 6-max (real money) Seat #${hand.button} is the button`);
    for (const p of seatsInOrder) lines.push(`Seat ${p.seat}: ${p.name} (${m(p.start)})`);
    lines.push('*** ANTE/BLINDS ***');
  } else {
    lines.push(`PokerStars Hand #${hand.id}: Hold'em No Limit (${m(hand.stake.sb)}/${m(hand.stake.bb)} EUR) - ${t.y}/${t.mo}/${t.d} ${t.h}:${t.mi}:${t.s} UTC`);
    lines.push(`Table '${hand.table}' 6-max Seat #${hand.button} is the button`);
    for (const p of seatsInOrder) lines.push(`Seat ${p.seat}: ${p.name} (${m(p.start)} in chips)`);
  }
  const hero = played.players.find((p) => p.hero);
  let street = 'PREFLOP';
  let board = [];
  for (const a of played.actions) {
    if (a.street !== street) {
      street = a.street;
    }
    const who = name.get(a.seat);
    const allIn = a.allIn ? ' and is all-in' : '';
    if (a.type === 'POST_SB' || a.type === 'POST_BB') {
      const blind = a.type === 'POST_SB' ? 'small' : 'big';
      lines.push(winamax ? `${who} posts ${blind} blind ${m(a.amount)}` : `${who}: posts ${blind} blind ${m(a.amount)}`);
      if (a.type === 'POST_BB') {
        if (winamax) lines.push(`Dealt to ${hero.name} [${hero.cards.join(' ')}]`, '*** PRE-FLOP ***');
        else lines.push('*** HOLE CARDS ***', `Dealt to ${hero.name} [${hero.cards.join(' ')}]`);
      }
      continue;
    }
    if (!lines.at(-1).startsWith('***') && board.length < STREETS.indexOf(street) + 2 && street !== 'PREFLOP') {
      // (streets are written below, when their first action comes)
    }
    const shown = played.streets.slice(1, STREETS.indexOf(street) + 1);
    while (board.length < shown.length) {
      const next = shown[board.length];
      const before = shown.slice(0, board.length).flatMap((s) => s.cards);
      if (next.street === 'FLOP') lines.push(`*** FLOP *** [${next.cards.join(' ')}]`);
      else lines.push(`*** ${next.street} *** [${before.join(' ')}]${winamax ? '' : ' '}[${next.cards.join(' ')}]`);
      board.push(next);
    }
    const sep = winamax ? '' : ':';
    if (a.type === 'FOLD') lines.push(`${who}${sep} folds`);
    else if (a.type === 'CHECK') lines.push(`${who}${sep} checks`);
    else if (a.type === 'CALL') lines.push(`${who}${sep} calls ${m(a.amount)}${allIn}`);
    else if (a.type === 'BET' || (a.type === 'ALL_IN' && a.raisedBy === a.amount)) lines.push(`${who}${sep} bets ${m(a.added)}${allIn}`);
    else lines.push(`${who}${sep} raises ${m(a.raisedBy)} to ${m(a.amount)}${allIn}`);
  }
  // The board that was dealt after the last action (an all-in run out).
  while (board.length < played.streets.length - 1) {
    const next = played.streets[board.length + 1];
    const before = played.streets.slice(1, board.length + 1).flatMap((s) => s.cards);
    if (next.street === 'FLOP') lines.push(`*** FLOP *** [${next.cards.join(' ')}]`);
    else lines.push(`*** ${next.street} *** [${before.join(' ')}]${winamax ? '' : ' '}[${next.cards.join(' ')}]`);
    board.push(next);
  }
  if (played.returned) lines.push(`Uncalled bet (${m(played.returned.amount)}) returned to ${name.get(played.returned.seat)}`);
  if (played.showdown) {
    lines.push('*** SHOW DOWN ***');
    for (const p of played.players.filter((q) => !q.folded)) {
      lines.push(`${p.name}${winamax ? '' : ':'} shows [${p.cards.join(' ')}] (${valueWords([...p.cards, ...played.board])})`);
    }
  }
  for (const [p, amount] of played.won) lines.push(`${p.name} collected ${m(amount)} from pot`);
  lines.push('*** SUMMARY ***');
  lines.push(`Total pot ${m(played.total)} | Rake ${m(played.rake)}`);
  if (played.board.length > 0) lines.push(`Board${winamax ? ':' : ''} [${played.board.join(' ')}]`);
  for (const p of seatsInOrder) {
    const role = p.seat === hand.button ? ' (button)' : p.position === 'SB' ? ' (small blind)' : p.position === 'BB' ? ' (big blind)' : '';
    const amount = played.won.get(p);
    if (amount !== undefined)
      lines.push(
        `Seat ${p.seat}: ${p.name}${role} ${played.showdown ? `showed [${p.cards.join(' ')}] and ` : ''}won ${winamax ? m(amount) : `(${m(amount)})`}`,
      );
    else if (p.folded) lines.push(`Seat ${p.seat}: ${p.name}${role} folded ${foldedWhen(played, p)}`);
    else lines.push(`Seat ${p.seat}: ${p.name}${role} showed [${p.cards.join(' ')}] and lost`);
  }
  return `${lines.join('\n')}\n`;
}

function foldedWhen(played, p) {
  const fold = played.actions.find((a) => a.seat === p.seat && a.type === 'FOLD');
  const street = fold?.street ?? 'PREFLOP';
  return street === 'PREFLOP' ? 'before Flop' : `on the ${street[0]}${street.slice(1).toLowerCase()}`;
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  const { hands, sessions } = samplePlayer();
  console.log(`${hands.length} hands in ${sessions.length} sessions`);
  console.log(roomText(hands[hands.length - 1]));
}
