// The hosted sign-in and settings service for the sign-in test of the real program: the pages'
// own stand-in (frontend/scripts/fake-hosted-service.mjs) on a fixed loopback port, with a record
// of every exchange written as JSON lines for the test to read from outside.
//
//   node hosted_stand_in.mjs SERVICE_MODULE PORT RECORD_FILE
//
// Record lines: {"kind":"request",...} as the stand-in keeps them (method, path, query, body,
// authorization), and {"kind":"answer",...} for every answer, pre-flights included (method, path,
// origin, apikey, status, reply). "listening URL" on standard output once it accepts connections.
import { appendFileSync, writeFileSync } from 'node:fs';
import { ServerResponse } from 'node:http';
import { pathToFileURL } from 'node:url';

const [moduleFile, portText, recordFile] = process.argv.slice(2);
if (!moduleFile || !portText || !recordFile) {
  console.error('usage: node hosted_stand_in.mjs SERVICE_MODULE PORT RECORD_FILE');
  process.exit(2);
}
writeFileSync(recordFile, '');
const record = (line) => appendFileSync(recordFile, `${JSON.stringify(line)}\n`);

const endAnswer = ServerResponse.prototype.end;
ServerResponse.prototype.end = function end(chunk, ...rest) {
  const request = this.req;
  let reply = null;
  if (typeof chunk === 'string' && chunk !== '') {
    try {
      reply = JSON.parse(chunk);
    } catch {
      reply = chunk;
    }
  }
  if (request) {
    record({
      kind: 'answer',
      method: request.method,
      path: new URL(request.url, 'http://stand-in').pathname,
      origin: request.headers.origin ?? null,
      apikey: request.headers.apikey ?? null,
      status: this.statusCode,
      reply,
    });
  }
  return endAnswer.call(this, chunk, ...rest);
};

const { startFakeHostedService } = await import(pathToFileURL(moduleFile).href);
let service;
try {
  service = await startFakeHostedService({ port: Number(portText) });
} catch (error) {
  console.error(`the stand-in cannot listen on 127.0.0.1:${portText}: ${error.message}`);
  process.exit(1);
}
const keep = service.requests.push.bind(service.requests);
service.requests.push = (...items) => {
  for (const item of items) record({ kind: 'request', ...item });
  return keep(...items);
};
console.log(`listening ${service.url}`);

process.on('SIGTERM', () => service.close().then(() => process.exit(0)));
