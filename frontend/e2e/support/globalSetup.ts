import { existsSync } from 'node:fs';
import { resolve } from 'node:path';

export default function setup(): void {
  const page = resolve(import.meta.dirname, '../../dist-track-public/track.html');
  if (!existsSync(page)) {
    throw new Error(`The built pages are missing (${page}): run "npm run build" first.`);
  }
}
