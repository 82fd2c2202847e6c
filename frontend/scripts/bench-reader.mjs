// Measures the hand-history text reader (src/lib/handReader.ts) in Node:
//  - hands per second on a mixed corpus of rooms' texts, and the time against a bare split-and-trim
//    of the same texts in the same run (aims: at least 10,000 hands/s, within 15 times);
//  - one megabyte of hostile text (20,000 seat lines, unbalanced brackets) and twice that
//    (aims: under 250 ms, doubling the text at most 2.2 times the time).
// Usage: node scripts/bench-reader.mjs
import { build } from 'esbuild';
import { resolve } from 'node:path';

const source = resolve(import.meta.dirname, '../src/lib/handReader.ts');
const bundled = await build({ entryPoints: [source], bundle: true, format: 'esm', write: false, platform: 'neutral', logLevel: 'silent' });
const { readHandText } = await import(`data:text/javascript;base64,${Buffer.from(bundled.outputFiles[0].text).toString('base64')}`);

const NAMES = ['Ann', 'Bob7', 'Carl', 'Dora_x', 'Ed', 'Flo', 'Gus', 'Hana', 'Ivo', 'Jo'];
const pick = (i, list) => list[i % list.length];

function pokerStars(i) {
  const players = 6;
  const lines = [
    `PokerStars Hand #${250000000 + i}: Hold'em No Limit ($0.05/$0.10 USD) - 2024/03/05 14:${String(i % 60).padStart(2, '0')}:33 CET`,
    `Table 'Alcor ${i % 9}' 6-max Seat #${(i % players) + 1} is the button`,
  ];
  for (let s = 1; s <= players; s += 1) lines.push(`Seat ${s}: ${pick(i + s, NAMES)}${s} ($${(10 + ((i * s) % 90)).toFixed(2)} in chips)`);
  lines.push(
    `${pick(i + 1, NAMES)}1: posts small blind $0.05`,
    `${pick(i + 2, NAMES)}2: posts big blind $0.10`,
    '*** HOLE CARDS ***',
    `Dealt to ${pick(i + 3, NAMES)}3 [Ah Kd]`,
  );
  lines.push(
    `${pick(i + 4, NAMES)}4: raises $0.20 to $0.30`,
    `${pick(i + 5, NAMES)}5: folds`,
    `${pick(i + 6, NAMES)}6: calls $0.30`,
    `${pick(i + 1, NAMES)}1: folds`,
    `${pick(i + 2, NAMES)}2: folds`,
    `${pick(i + 3, NAMES)}3: calls $0.30`,
  );
  lines.push(
    '*** FLOP *** [2c 7d Jh]',
    `${pick(i + 3, NAMES)}3: checks`,
    `${pick(i + 4, NAMES)}4: bets $0.55`,
    `${pick(i + 6, NAMES)}6: calls $0.55`,
    `${pick(i + 3, NAMES)}3: folds`,
  );
  lines.push('*** TURN *** [2c 7d Jh] [Qs]', `${pick(i + 4, NAMES)}4: checks`, `${pick(i + 6, NAMES)}6: checks`, '*** RIVER *** [2c 7d Jh Qs] [3h]');
  lines.push(
    `${pick(i + 4, NAMES)}4: bets $1.20`,
    `${pick(i + 6, NAMES)}6: calls $1.20`,
    '*** SHOW DOWN ***',
    `${pick(i + 4, NAMES)}4: shows [Jc Js] (three of a kind, Jacks)`,
    `${pick(i + 4, NAMES)}4 collected $4.50 from pot`,
    '*** SUMMARY ***',
    'Total pot $4.65 | Rake $0.15',
  );
  return lines.join('\n');
}

function winamax(i) {
  const lines = [
    `Winamax Poker - CashGame - HandId: #${i}-1-1 - Holdem no limit (0.01€/0.02€) - 2024/03/05 14:07:33 UTC`,
    `Table: 'Nice ${i % 20}' 5-max (real money) Seat #2 is the button`,
  ];
  for (let s = 1; s <= 5; s += 1) lines.push(`Seat ${s}: ${pick(i * 3 + s, NAMES)} w${s} (${(1 + ((i + s) % 7) * 0.37).toFixed(2)}€)`);
  lines.push(
    '*** ANTE/BLINDS ***',
    `${pick(i * 3 + 3, NAMES)} w3 posts small blind 0.01€`,
    `${pick(i * 3 + 4, NAMES)} w4 posts big blind 0.02€`,
    `Dealt to ${pick(i * 3 + 1, NAMES)} w1 [Qh Qc]`,
    '*** PRE-FLOP ***',
  );
  lines.push(
    `${pick(i * 3 + 5, NAMES)} w5 raises 0.04€ to 0.06€`,
    `${pick(i * 3 + 1, NAMES)} w1 raises 0.16€ to 0.22€`,
    `${pick(i * 3 + 2, NAMES)} w2 folds`,
    `${pick(i * 3 + 3, NAMES)} w3 folds`,
    `${pick(i * 3 + 4, NAMES)} w4 folds`,
    `${pick(i * 3 + 5, NAMES)} w5 calls 0.16€`,
  );
  lines.push(
    '*** FLOP *** [Ks 9d 4c]',
    `${pick(i * 3 + 1, NAMES)} w1 bets 0.25€`,
    `${pick(i * 3 + 5, NAMES)} w5 folds`,
    `${pick(i * 3 + 1, NAMES)} w1 collected 0.49€ from pot`,
    '*** SUMMARY ***',
  );
  return lines.join('\r\n');
}

function chatty(i) {
  const lines = [
    `888poker Hand History for Game ${i}`,
    `$0.25/$0.50 Blinds No Limit Holdem - *** 05 03 2024 14:07:33`,
    `Table Oslo ${i} 9 Max (Real Money)`,
    `Seat ${(i % 9) + 1} is the button`,
  ];
  for (let s = 1; s <= 9; s += 1) lines.push(`Seat ${s}: Player${i % 50}_${s} ( $${(20 + s).toFixed(2)} )`);
  lines.push(
    `Player${i % 50}_1 posts small blind [$0.25]`,
    `Player${i % 50}_2 posts big blind [$0.50]`,
    '** Dealing down cards **',
    `Dealt to Player${i % 50}_3 [ 8s, 8d ]`,
  );
  for (let s = 3; s <= 9; s += 1) lines.push(s % 3 ? `Player${i % 50}_${s} folds` : `Player${i % 50}_${s} calls [$0.50]`);
  lines.push(
    `Player${i % 50}_4 said, "nice hand, I raise to 99"`,
    '** Dealing flop ** [ 2h, 5c, Td ]',
    `Player${i % 50}_3 checks`,
    `Player${i % 50}_6 bets [$1.25]`,
    `Player${i % 50}_3 folds`,
    `Player${i % 50}_6 collected [ $3.10 ]`,
    '** Summary **',
  );
  return lines.join('\n');
}

const corpus = Array.from({ length: 3000 }, (_, i) => [pokerStars, winamax, chatty][i % 3](i));
const corpusBytes = corpus.reduce((sum, text) => sum + text.length, 0);

const splitAndTrim = (text) =>
  text
    .split(/\r\n|\n|\r/)
    .map((line) => line.trim())
    .filter((line) => line !== '');

const timed = (work) => {
  const start = performance.now();
  work();
  return performance.now() - start;
};
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const best = (runs, work) => Math.min(...Array.from({ length: runs }, () => timed(work)));

let sink = 0;
const readAll = () => corpus.forEach((text) => (sink += readHandText(text).actions.length));
const splitAll = () => corpus.forEach((text) => (sink += splitAndTrim(text).length));
readAll();
splitAll();
// Reader and baseline in turns, so a busy moment of the machine weighs on both alike.
const readTimes = [];
const splitTimes = [];
for (let round = 0; round < 15; round += 1) {
  readTimes.push(timed(readAll));
  splitTimes.push(timed(splitAll));
}
const readMs = median(readTimes);
const splitMs = median(splitTimes);
const perSecond = corpus.length / (readMs / 1000);
const ratio = readMs / splitMs;

function hostile(bytes) {
  const lines = [];
  let size = 0;
  for (let i = 0; size < bytes; i += 1) {
    const line = i < 20_000 * (bytes / 1_000_000) ? `Seat ${i + 1}: P${i} [[(${i}] (${'['.repeat(i % 7)}${i} in chips` : `P${i % 997} raises ((( to [[[ ${i}`;
    lines.push(line);
    size += line.length + 1;
  }
  return lines.join('\n');
}
const megabyte = hostile(1_000_000);
const twoMegabytes = hostile(2_000_000);
readHandText(megabyte);
const oneMs = best(9, () => (sink += readHandText(megabyte).players.length));
const twoMs = best(9, () => (sink += readHandText(twoMegabytes).players.length));

console.log(`Hand-history text reader (${corpus.length} hands, ${(corpusBytes / 1024).toFixed(0)} KB, three rooms' styles):`);
console.log(`  ${perSecond.toFixed(0)} hands/s (median ${readMs.toFixed(1)} ms of 15 rounds); aim >= 10000: ${perSecond >= 10_000 ? 'met' : 'NOT met'}`);
console.log(`  ${ratio.toFixed(1)} times a bare split-and-trim (${splitMs.toFixed(1)} ms); aim <= 15: ${ratio <= 15 ? 'met' : 'NOT met'}`);
console.log(
  `Hostile text: 1 MB in ${oneMs.toFixed(1)} ms (aim < 250: ${oneMs < 250 ? 'met' : 'NOT met'}); 2 MB in ${twoMs.toFixed(1)} ms, ${(twoMs / oneMs).toFixed(2)} times (aim <= 2.2: ${twoMs / oneMs <= 2.2 ? 'met' : 'NOT met'})`,
);
if (sink === -1) console.log('');
