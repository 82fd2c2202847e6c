// The development stand-ins of `scripts/run.sh --stand-in`, in one process on 127.0.0.1: the hosted
// sign-in and settings service (fake-hosted-service.mjs) on the port the pages were built for, and
// the web service with the sample player's hands (stand-in-web-service.mjs) on a port of the
// system's choice. Never part of the program or its installer.
//
//   node scripts/stand-ins.mjs --hosted-port 54321 --ready FILE [--histories PROFILE]
//
// With --histories (a Windows user profile folder, as Wine keeps it), the sample player's session
// that is still going is written there as the room's hand-history files, one per table, and goes
// on: every few seconds the tables play on and their new hands are added to the files and to the
// web service, as a room's client would write them while the player plays.
//
// Once both listen it writes to FILE the web service's address, then a line per table of that
// session: the name a table window of the room's client takes (its WM_CLASS instance), a tab, and
// its title. It says what it serves and ends on SIGTERM, SIGINT or SIGHUP. Exit status 1, with the
// reason, when one of them cannot listen.
import { appendFileSync, mkdirSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startFakeHostedService } from './fake-hosted-service.mjs';
import { roomText } from './sample-player.mjs';
import { startStandInWebService } from './stand-in-web-service.mjs';

export const SAMPLE_EMAIL = 'player@example.org';
export const SAMPLE_PASSWORD = 'correct-horse';
const PLAY_EVERY_MS = 15_000;

const option = (name) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : undefined;
};
const hostedPort = Number(option('--hosted-port') ?? 54321);
const ready = option('--ready');
const histories = option('--histories');

const fail = (text) => {
  console.error(text);
  process.exit(1);
};
const reason = (error) => (error?.code === 'EADDRINUSE' ? 'the port is taken by another program' : String(error?.message ?? error));

let hosted;
try {
  hosted = await startFakeHostedService({ port: hostedPort });
} catch (error) {
  fail(`The sign-in stand-in cannot listen on 127.0.0.1:${hostedPort}: ${reason(error)}.`);
}
let web;
try {
  web = await startStandInWebService({ playerId: hosted.userId(SAMPLE_EMAIL) });
} catch (error) {
  await hosted.close();
  fail(`The web service stand-in cannot start: ${reason(error)}.`);
}

// The session's tables as the room's client shows and writes them (titles in plain ASCII: an X
// window title of that kind is Latin-1).
const { site, stake, tables } = web.live;
const day = new Date().toISOString().slice(0, 10).replaceAll('-', '');
const blinds = `${stake.sb.toFixed(2)}-${stake.bb.toFixed(2)}`;
const windows = tables.map((table) =>
  site === 'Winamax'
    ? { instance: 'Winamax.exe', title: `Winamax ${table} / NL Holdem ${blinds} EUR` }
    : { instance: 'PokerStars.exe', title: `${table} - ${blinds} EUR - No Limit Hold'em - Logged In as SelvaHero` },
);
const fileOf = (table) =>
  site === 'Winamax'
    ? join(histories, 'Documents', 'Winamax Poker', 'accounts', 'SelvaHero', 'history', `${day}_${table}_real_holdem_no-limit.txt`)
    : join(histories, 'AppData', 'Local', 'PokerStars.EU', 'HandHistory', 'SelvaHero', `HH${day} ${table} - ${blinds} - EUR No Limit Hold'em.txt`);
const write = (hands) => {
  for (const hand of hands) appendFileSync(fileOf(hand.table), `${roomText(hand)}\n\n`);
};

let playing = null;
if (histories) {
  for (const table of tables) {
    mkdirSync(join(fileOf(table), '..'), { recursive: true });
    writeFileSync(fileOf(table), '');
  }
  write(web.liveHands());
  playing = setInterval(() => write(web.playOn(Math.floor(Date.now() / 1000))), PLAY_EVERY_MS);
}

const stop = () => {
  if (playing) clearInterval(playing);
  void Promise.all([hosted.close(), web.close()]).then(() => process.exit(0));
};
for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) process.on(signal, stop);

const count = new Intl.NumberFormat('en-US').format(web.hands);
console.log(`Stand-ins: the sign-in service on ${hosted.url}, the web service on ${web.url}`);
console.log(`  sample data: ${count} hands at Winamax and PokerStars in ${web.sessions.length} sessions`);
if (histories) console.log(`  a session going on at ${site}: ${tables.join(', ')} (hand histories in ${histories})`);
console.log(`  sign in as ${SAMPLE_EMAIL}, password ${SAMPLE_PASSWORD}`);
if (ready) {
  // Whole or not at all: the script reads it as soon as it is there.
  writeFileSync(`${ready}.part`, [web.url, ...windows.map((w) => `${w.instance}\t${w.title}`)].join('\n') + '\n');
  renameSync(`${ready}.part`, ready);
}
