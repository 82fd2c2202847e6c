// Pages of the web site, opened in the default browser.
import { invoke } from './bridge';
import { platformAddress } from './config';
import { openUrl } from './shell';

export async function openSitePage(path: string): Promise<void> {
  try {
    let base: string;
    try {
      base = await invoke<string>('site_base');
      if (typeof base !== 'string' || base === '') base = platformAddress;
    } catch {
      base = platformAddress;
    }
    await openUrl(new URL(path, base).toString());
  } catch (error) {
    console.error('[appRouter] page not opened', path, error);
  }
}

export const appRouter = { push: openSitePage };
