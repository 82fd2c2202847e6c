// Reads the text of one hand history, as any room writes it, into a hand good enough to replay.
// Loose line rules and no room grammar: what a line does not say plainly is skipped. Every step
// looks at each line a bounded number of times, so any text reads in time linear in its length.
import { amountAt, amountSpans, amountsOf, decimalMarkOf, type DecimalMark } from './handAmounts';
import type { HandAction, HandPlayer, ParsedHand, Street } from './replay/types';

export interface ReadOptions {
  anonymize_players?: boolean;
}

export const PARSE_FAILED = 'Failed to parse hand format';

const SMALL_BLIND = /small blind/i;
const BIG_BLIND = /big blind/i;
const BUTTON = /Seat #(\d+) is the button/i;
const TABLE_LINE = /^table:?\s*['"]/i;
const SITES = ['Winamax', 'PokerStars', '888poker', '888', 'iPoker', 'partypoker', 'GGPoker', 'Bodog', 'Ignition'];
const POSITION_LABEL = /^(?:BB|SB|BTN|CO|MP|UTG|HJ|Dealer):\s*/i;
/** The first letters of those labels in lower case: a line starting otherwise skips the pattern. */
const LABEL_FIRSTS = new Set([...'bscmuhd'].map((letter) => letter.charCodeAt(0)));

const isDigit = (code: number) => code >= 48 && code <= 57;
/** A digit, a dot or a comma: what may stand right inside the brackets of a stakes pair. */
const isRunChar = (code: number) => isDigit(code) || code === 46 || code === 44;

const lastNumber = (line: string, mark: DecimalMark): number => amountsOf(line, mark).at(-1) ?? 0;

/** The amount right after a word (and blanks), at the first place the word has one. */
function numberAfter(line: string, word: RegExp, mark: DecimalMark): number | null {
  word.lastIndex = 0;
  for (let match = word.exec(line); match; match = word.exec(line)) {
    const amount = amountAt(line, match.index + match[0].length, mark);
    if (amount) return amount.value;
  }
  return null;
}

/** The first amount after a phrase. */
function firstNumberAfterPhrase(line: string, phrase: RegExp, mark: DecimalMark): number | null {
  const found = phrase.exec(line);
  return found ? (amountsOf(line.slice(found.index + found[0].length), mark)[0] ?? null) : null;
}

/** Cards: the bracketed parts of a text (the whole text when it has none), then every rank and suit. */
export function cardsOf(text: string): string[] {
  const parts: string[] = [];
  for (const match of text.matchAll(/\[([^\]]*)\]/g)) parts.push(match[1]);
  const source = parts.length > 0 ? parts.join(' ') : text;
  return source.match(/[2-9TJQKA][cdhs]/g) ?? [];
}

/** "(0.01/0.02)…)" on a line: the blinds as the line writes them. */
function stakesPair(line: string, mark: DecimalMark): { sb: number; bb: number } | null {
  let open = -1;
  for (let i = line.indexOf('('); i >= 0; i = line.indexOf('(', i + 1)) {
    if (i + 1 < line.length && isRunChar(line.charCodeAt(i + 1))) {
      open = i;
      break;
    }
  }
  if (open < 0) return null;
  const slash = line.indexOf('/', open + 1);
  if (slash < 0) return null;
  let close = -1;
  for (let i = line.indexOf(')', slash + 1); i >= 0; i = line.indexOf(')', i + 1)) {
    if (i - 1 > slash && isRunChar(line.charCodeAt(i - 1))) {
      close = i;
      break;
    }
  }
  if (close < 0 || line.indexOf(')', close + 1) < 0) return null;
  const sb = amountAt(line, open + 1, mark)?.value ?? null;
  const bb = amountsOf(line.slice(slash + 1, line.indexOf(')', slash + 1)), mark).at(-1) ?? null;
  return sb === null || bb === null ? null : { sb, bb };
}

/** What follows a seat's chip count, or a bounty's amount (a currency sign between them aside). */
const IN_CHIPS = /^\s?[^\d\s(),]{0,3}\s?in chips/i;
const BOUNTY = /^\s?[^\d\s(),]{0,3}\s?bounty/i;

/**
 * The stack in a seat line's brackets: the chip count ("1,500 in chips, $2.50 bounty"), else its
 * last amount that is no bounty; 0 without one.
 */
function stackOf(part: string, mark: DecimalMark): number {
  const amounts = amountSpans(part, mark);
  const after = (end: number) => part.slice(end, end + 16);
  const chips = amounts.find((amount) => IN_CHIPS.test(after(amount.end)));
  return chips?.value ?? amounts.filter((amount) => !BOUNTY.test(after(amount.end))).at(-1)?.value ?? 0;
}

/**
 * The summary's heading: a line that only reads "summary" (stars, dashes, blanks and a colon around
 * it aside). It closes the hand's body; the word elsewhere (a player's or a table's name) does not.
 */
const SUMMARY_LINE = /^[*\-=\s]*summary[*\-=:\s]*$/i;
const isSummaryLine = (line: string) => {
  if (line.length >= 64) return false;
  const first = line.charCodeAt(0);
  // "*", "-", "=", "s" or "S": anything else cannot be a summary line.
  return (first === 42 || first === 45 || first === 61 || first === 115 || first === 83) && SUMMARY_LINE.test(line);
};
const mentionsBlind = (line: string) => line.includes('lind') || line.includes('LIND');
const mentionsButton = (line: string) => line.includes('utton') || line.includes('UTTON');
const startsWithT = (line: string) => line.charCodeAt(0) === 84 || line.charCodeAt(0) === 116;

/** What players say is no action: quoted words are dropped before a line is read. */
const withoutQuotes = (line: string) => (line.includes('"') ? line.replace(/"[^"]*("|$)/g, ' ') : line);

/** The words an action line holds; a line with none of them is no action, whoever it names. */
const ACTION_WORDS = / (?:folds|checks|calls|bets|raises|shows |collected |posts )/;
const SEAT_LABEL = /^Seat\s*#?\d+:\s*/i;
const SEAT_LINE = /^Seat\s*#?(\d+):/;

/** Finds the player a line is about: the longest name that begins it, after its seat and position labels. */
class PlayerFinder {
  private readonly byLength = new Map<number, Map<string, HandPlayer>>();
  /** Per first character, the lengths of the names that begin with it, longest first. */
  private readonly lengthsByFirst = new Map<number, number[]>();

  constructor(players: HandPlayer[]) {
    for (const player of players) {
      const { name } = player;
      if (name === '') continue;
      let names = this.byLength.get(name.length);
      if (!names) this.byLength.set(name.length, (names = new Map<string, HandPlayer>()));
      if (!names.has(name)) names.set(name, player);
      const first = name.charCodeAt(0);
      const lengths = this.lengthsByFirst.get(first) ?? [];
      if (!lengths.includes(name.length)) lengths.push(name.length);
      this.lengthsByFirst.set(first, lengths);
    }
    for (const lengths of this.lengthsByFirst.values()) lengths.sort((a, b) => b - a);
  }

  private starting(text: string): HandPlayer | null {
    const lengths = this.lengthsByFirst.get(text.charCodeAt(0));
    if (!lengths) return null;
    for (const length of lengths) {
      if (length > text.length) continue;
      const player = this.byLength.get(length)!.get(text.slice(0, length));
      if (player) return player;
    }
    return null;
  }

  find(line: string): HandPlayer | null {
    let rest = line;
    const seat = (line.charCodeAt(0) | 32) === 115 ? SEAT_LABEL.exec(rest) : null;
    if (seat) rest = rest.slice(seat[0].length);
    const label = LABEL_FIRSTS.has(rest.charCodeAt(0) | 32) ? POSITION_LABEL.exec(rest) : null;
    if (label) rest = rest.slice(label[0].length);
    return this.starting(rest) ?? (rest === line ? null : this.starting(line));
  }
}

const CALLS = /calls\s*/gi;
const BETS = /bets\s*/gi;
const RAISED_TO = /(?<![\p{L}\p{N}])(?:to|à)\s+/giu;
const POSTED_BLIND = /posts\s+(?:the\s+)?(?:small|big)\s+blind\s*/gi;
const POSTS = /posts\s*/gi;
const COLLECTED = /collected\s+[^\d\s]{0,3}/gi;
/** A summary's line of a seat that won: "Seat 2: Ann (button) showed [Ah Kd] and won ($0.67)". */
const WON = / (?:won|collected) /;
const WON_AMOUNT = /(?<![\p{L}\p{N}])(?:won|collected)\s+[^\d\s]{0,3}/giu;

function actionOf(line: string, mark: DecimalMark): { type: HandAction['type']; amount: number; shows?: boolean } | null {
  if (line.includes(' folds')) return { type: 'FOLD', amount: 0 };
  if (line.includes(' checks')) return { type: 'CHECK', amount: 0 };
  if (line.includes(' calls')) return { type: 'CALL', amount: numberAfter(line, CALLS, mark) ?? lastNumber(line, mark) };
  if (line.includes(' bets')) return { type: 'BET', amount: numberAfter(line, BETS, mark) ?? lastNumber(line, mark) };
  if (line.includes(' raises')) return { type: 'RAISE', amount: numberAfter(line, RAISED_TO, mark) ?? lastNumber(line, mark) };
  if (line.includes(' shows ')) return { type: 'SHOW_CARDS', amount: 0, shows: true };
  // The amount collected, not a pot's number ("from side pot-2") after it.
  if (line.includes(' collected ')) return { type: 'WIN_POT', amount: numberAfter(line, COLLECTED, mark) ?? lastNumber(line, mark) };
  if (line.includes(' posts ')) {
    const type = line.includes(' small blind') ? 'POST_SB' : line.includes(' big blind') ? 'POST_BB' : null;
    if (!type) return null;
    const amount = numberAfter(line, POSTED_BLIND, mark) ?? numberAfter(line, POSTS, mark) ?? lastNumber(line, mark);
    return { type, amount };
  }
  return null;
}

function read(text: string, options: ReadOptions): ParsedHand {
  const hand: ParsedHand = {
    variant: 'NL Holdem',
    stakes: { sb: 0.5, bb: 1 },
    max_players: 6,
    dealer_seat: 1,
    players: [],
    actions: [],
    streets: [],
    winners: [],
  };
  const mark = decimalMarkOf(text);
  const lines = text
    .split(/\r\n|\n|\r/)
    .map((line) => line.trim())
    .filter((line) => line !== '');

  // One pass for the header facts, each taken from the first line that has it: the stakes pair,
  // the lines naming the blinds, the button and the table.
  let pair: { sb: number; bb: number } | null = null;
  let small: number | null = null;
  let big: number | null = null;
  let smallSeen = false;
  let bigSeen = false;
  let buttonSeen = false;
  let tableSeen = false;
  for (const line of lines) {
    if (pair === null && line.includes('/') && line.includes('(')) pair = stakesPair(line, mark);
    const blind = !(smallSeen && bigSeen) && mentionsBlind(line);
    if (!smallSeen && blind && SMALL_BLIND.test(line)) {
      smallSeen = true;
      small = firstNumberAfterPhrase(line, SMALL_BLIND, mark);
    }
    if (!bigSeen && blind && BIG_BLIND.test(line)) {
      bigSeen = true;
      big = firstNumberAfterPhrase(line, BIG_BLIND, mark);
    }
    if (!buttonSeen && mentionsButton(line)) {
      const button = BUTTON.exec(line);
      if (button && Number.isSafeInteger(Number(button[1]))) {
        buttonSeen = true;
        hand.dealer_seat = Number(button[1]);
      }
    }
    if (!tableSeen && startsWithT(line) && TABLE_LINE.test(line)) {
      tableSeen = true;
      const quoted = /['"]([^'"]*)['"]/.exec(line);
      if (quoted) hand.table_name = quoted[1]!;
    }
    if (pair !== null && smallSeen && bigSeen && buttonSeen && tableSeen) break;
  }
  let sb = pair?.sb ?? hand.stakes.sb;
  let bb = pair?.bb ?? hand.stakes.bb;
  if (small !== null) sb = small;
  if (big !== null) bb = big;
  if (bb <= 0) bb = 1;
  if (sb < 0) sb = bb / 2;
  if (bb < sb) bb = sb * 2;
  hand.stakes = { sb, bb };

  // Room and date.
  const first = lines[0] ?? '';
  const site = SITES.find((word) => first.toLowerCase().startsWith(word.toLowerCase()));
  if (site) hand.site = first.slice(0, site.length);
  for (const line of lines.slice(0, 4)) {
    const when = /(\d{4})[/-](\d{2})[/-](\d{2})[ T](\d{2}):(\d{2})/.exec(line);
    if (when) {
      hand.date = `${when[1]}-${when[2]}-${when[3]}T${when[4]}:${when[5]}`;
      break;
    }
  }

  // Players, from the top until the first street or the summary.
  const seats = new Set<number>();
  for (const line of lines) {
    if ((line.includes('***') && (line.includes('*** PRE-FLOP ***') || line.includes('*** FLOP ***'))) || isSummaryLine(line)) break;
    const dealt = line.indexOf('Dealt to ');
    if (dealt >= 0) {
      const rest = line.slice(dealt + 'Dealt to '.length);
      const bracket = rest.indexOf('[');
      const name = bracket < 0 ? '' : rest.slice(0, bracket).trim();
      if (name !== '') {
        const hero = hand.players.find((player) => player.name === name);
        if (hero) {
          hero.cards = cardsOf(rest.slice(bracket));
          hero.is_hero = true;
        }
      }
      continue;
    }
    const seat = line.charCodeAt(0) === 83 ? SEAT_LINE.exec(line) : null;
    if (!seat) continue;
    const number = Number(seat[1]);
    const rest = line.slice(seat[0].length);
    const open = rest.indexOf('(');
    const close = open < 0 ? -1 : rest.indexOf(')', open);
    if (close < 0 || !Number.isSafeInteger(number) || seats.has(number)) continue;
    const name = rest.slice(0, open).trim();
    if (name === '') continue;
    seats.add(number);
    hand.players.push({ seat: number, name, initial_stack: stackOf(rest.slice(open + 1, close), mark), cards: [], is_hero: false });
  }

  // Streets and actions.
  const finder = new PlayerFinder(hand.players);
  let street: Street = 'PREFLOP';
  hand.streets.push({ street: 'PREFLOP', cards: [], pot_start: 0 });
  let summary = lines.length;
  for (const [index, line] of lines.entries()) {
    const marked = line.includes('*** ');
    const dealt = !marked
      ? null
      : line.includes('*** FLOP ***')
        ? 'FLOP'
        : line.includes('*** TURN ***')
          ? 'TURN'
          : line.includes('*** RIVER ***')
            ? 'RIVER'
            : null;
    if (dealt) {
      street = dealt;
      hand.streets.push({ street, cards: cardsOf(line), pot_start: 0 });
      continue;
    }
    if (isSummaryLine(line)) {
      summary = index + 1;
      break;
    }
    if (marked && line.includes('*** SHOW DOWN ***')) {
      street = 'SHOWDOWN';
      continue;
    }
    if (!ACTION_WORDS.test(line)) continue;
    const player = finder.find(line);
    if (!player) continue;
    const spoken = withoutQuotes(line);
    const action = actionOf(spoken, mark);
    if (!action) continue;
    if (action.shows && player.cards.length === 0) {
      const bracket = spoken.indexOf('[');
      if (bracket >= 0) player.cards = cardsOf(spoken.slice(bracket));
    }
    hand.actions.push({ player_seat: player.seat, type: action.type, amount: action.amount, street });
  }
  // The body names who collected each pot, and its summary says it again: a pot the body gives
  // nobody is awarded as the summary tells it.
  if (!hand.actions.some((action) => action.type === 'WIN_POT')) {
    for (const line of lines.slice(summary)) {
      if (!WON.test(line)) continue;
      const player = finder.find(line);
      const amount = player && numberAfter(withoutQuotes(line), WON_AMOUNT, mark);
      if (player && amount) hand.actions.push({ player_seat: player.seat, type: 'WIN_POT', amount, street });
    }
  }

  if (options.anonymize_players) hand.players.forEach((player, index) => (player.name = `Player ${index + 1}`));
  return hand;
}

/** The hand a text tells, or the error "Failed to parse hand format". */
export function readHandText(text: unknown, options: ReadOptions = {}): ParsedHand {
  try {
    if (typeof text !== 'string') throw new TypeError('the hand text is not text');
    return read(text, options);
  } catch (error) {
    console.error('Parsing failed', error);
    throw new Error(PARSE_FAILED);
  }
}
