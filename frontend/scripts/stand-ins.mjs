// The development stand-ins of `scripts/run.sh --stand-in`, in one process on 127.0.0.1: the hosted
// sign-in and settings service (fake-hosted-service.mjs) on the port the pages were built for, and
// the web service with the sample player's hands (stand-in-web-service.mjs) on a port of the
// system's choice. Never part of the program or its installer.
//
//   node scripts/stand-ins.mjs --hosted-port 54321 --ready FILE
//
// Once both listen it writes the web service's address to FILE and says what it serves; it ends
// on SIGTERM, SIGINT or SIGHUP. Exit status 1, with the reason, when one of them cannot listen.
import { writeFileSync } from 'node:fs';
import { startFakeHostedService } from './fake-hosted-service.mjs';
import { startStandInWebService } from './stand-in-web-service.mjs';

export const SAMPLE_EMAIL = 'player@example.org';
export const SAMPLE_PASSWORD = 'correct-horse';

const option = (name) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : undefined;
};
const hostedPort = Number(option('--hosted-port') ?? 54321);
const ready = option('--ready');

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

const stop = () => {
  void Promise.all([hosted.close(), web.close()]).then(() => process.exit(0));
};
for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) process.on(signal, stop);

const count = new Intl.NumberFormat('en-US').format(web.hands);
console.log(`Stand-ins: the sign-in service on ${hosted.url}, the web service on ${web.url}`);
console.log(`  sample data: ${count} hands at Winamax and PokerStars in ${web.sessions.length} sessions`);
console.log(`  sign in as ${SAMPLE_EMAIL}, password ${SAMPLE_PASSWORD}`);
if (ready) writeFileSync(ready, `${web.url}\n`);
