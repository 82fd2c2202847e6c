// Sends the pages' requests for the hosted service, whatever address the pages were built with,
// to the local stand-in.
import type { BrowserContext } from 'playwright-core';

export async function routeHostedService(context: BrowserContext, standIn: string): Promise<void> {
  await context.route(
    (url) => /^\/(auth|rest)\/v1\//.test(url.pathname) && url.origin !== standIn,
    async (route) => {
      const address = new URL(route.request().url());
      try {
        const response = await route.fetch({ url: `${standIn}${address.pathname}${address.search}` });
        await route.fulfill({ response });
      } catch {
        await route.abort('connectionrefused').catch(() => undefined);
      }
    },
  );
}
