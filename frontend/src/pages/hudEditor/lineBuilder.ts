// The line builder's words: the steps of a line, the word of each action where it is taken, who
// acts heads-up, and what the web service's nodes offer next.
import { STREETS } from '../../lib/hud/lineStats';

export type Nodes = Record<string, Record<string, unknown>>;

export interface Step {
  /** "-" for a dealt street, else the action letter. */
  letter: string;
  street: number;
  /** Among the actions of its street, from 0 (the new street's number for a dealt street). */
  number: number;
  before: string;
}

export const ACTION_ORDER = ['R', 'B', 'C', 'X', 'F'] as const;
const WORDS: Record<string, string> = { R: 'Raise', B: 'Bet', C: 'Call', X: 'Check', F: 'Fold' };

export function line_steps(text: string): Step[] {
  const steps: Step[] = [];
  let street = 0;
  let number = 0;
  [...text].forEach((letter, i) => {
    if (letter === '-') {
      street += 1;
      number = 0;
      steps.push({ letter, street, number: street, before: text.slice(0, i) });
    } else if (letter in WORDS) {
      steps.push({ letter, street, number, before: text.slice(0, i) });
      number += 1;
    }
  });
  return steps;
}

export function action_word(prefix: string, letter: string): string | null {
  const last = prefix.slice(prefix.lastIndexOf('-') + 1);
  const facing = /[BR]/.test(last);
  if (!prefix.includes('-')) {
    const raises = [...last].filter((c) => c === 'R').length;
    switch (letter) {
      case 'C':
        return facing ? 'Call' : 'Limp';
      case 'X':
        return !facing && last.includes('C') ? 'Check' : null;
      case 'R':
        if (raises === 0) return last.includes('C') ? 'Iso' : 'Open';
        return `${raises + 2}-Bet`;
      case 'B':
        return null;
      default:
        return WORDS[letter] ?? null;
    }
  }
  if (facing) return letter === 'F' || letter === 'C' || letter === 'R' ? WORDS[letter] : null;
  return letter === 'X' || letter === 'B' ? WORDS[letter] : null;
}

export const word_of = (prefix: string, letter: string) => action_word(prefix, letter) ?? WORDS[letter] ?? letter;

export const hu_actor = (street: number, number: number) => ((street === 0 ? number % 2 === 0 : number % 2 === 1) ? 'BTN' : 'BB');

export interface Frontier {
  key: string;
  street: number;
  /** Actions already taken on the frontier's street. */
  taken: number;
  entries: { letter: string; word: string }[];
  /** The street a "next street" button deals, when there is one. */
  nextStreet: number | null;
}

export function frontier_of(nodes: Nodes, line: string): Frontier | null {
  const next = nodes[line];
  const after = nodes[`${line}-`];
  const node = next ?? after;
  if (!node || typeof node !== 'object') return null;
  const key = next ? line : `${line}-`;
  const street = [...key].filter((c) => c === '-').length;
  const tail = key.slice(key.lastIndexOf('-') + 1);
  const taken = [...tail].filter((c) => c in WORDS).length;
  const entries = ACTION_ORDER.filter((letter) => letter in node)
    .map((letter) => ({ letter, word: action_word(key, letter) }))
    .filter((e): e is { letter: (typeof ACTION_ORDER)[number]; word: string } => e.word !== null);
  const nextStreet = next && after && street + 1 < STREETS.length ? street + 1 : null;
  return { key, street, taken, entries, nextStreet };
}

/** A line that can be added: a line statistic ending in an action. */
export const valid_line = (line: string) => /^[FXCBR-]*[FXCBR]$/.test(line);
