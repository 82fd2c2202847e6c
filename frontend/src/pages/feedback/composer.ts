// What stays in the composer once a send has gone: the player may go on typing while it waits.

/** The text left after `sent` went: what was typed since, or all of it when the sent text was edited. */
export function textAfterSend(now: string, sent: string): string {
  if (now === sent) return '';
  return now.startsWith(sent) ? now.slice(sent.length).trimStart() : now;
}

/** The screenshots left after `sent` went: those added since. */
export function imagesAfterSend(now: readonly string[], sent: readonly string[]): string[] {
  const left = [...sent];
  return now.filter((url) => {
    const at = left.indexOf(url);
    if (at === -1) return true;
    left.splice(at, 1);
    return false;
  });
}
