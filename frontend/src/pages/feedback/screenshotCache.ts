// Screenshots by media id, for as long as the page code is loaded: those the player sent and those
// fetched once. A fetch under way is shared, so two thumbnails of one id cost one request.
import { fetchMedia } from './feedbackApi';

const cached = new Map<string, string>();
const pending = new Map<string, Promise<string>>();

export const cachedScreenshot = (id: string) => cached.get(id);

export function cacheScreenshot(id: string, dataUrl: string): void {
  cached.set(id, dataUrl);
}

/** The screenshot of a media id: from the cache, else fetched (a failure is not kept). */
export function loadScreenshot(id: string): Promise<string> {
  const hit = cached.get(id);
  if (hit !== undefined) return Promise.resolve(hit);
  let running = pending.get(id);
  if (!running) {
    running = fetchMedia(id).then(
      (url) => {
        cached.set(id, url);
        pending.delete(id);
        return url;
      },
      (error: unknown) => {
        pending.delete(id);
        throw error;
      },
    );
    pending.set(id, running);
  }
  return running;
}

/** Forgets everything (tests only). */
export function clearScreenshotsForTests(): void {
  cached.clear();
  pending.clear();
}
