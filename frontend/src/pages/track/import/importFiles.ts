// Which files of a picked folder go to the web service, in which chunks, under which batch id.

/** At most this many bytes of files go in one upload request, unless one file alone is larger. */
export const CHUNK_BYTES = 2_621_440;
/**
 * A file larger than this is refused before anything is read: the page would hold it whole in
 * memory, and so would the program that passes it on.
 */
export const MAX_FILE_BYTES = 256 * 1024 * 1024;

const HISTORY_ENDINGS = ['.txt', '.xml', '.zip'];

/** The file's path within the picked folder, or its name when it has none. */
export const relativePath = (file: File) => file.webkitRelativePath || file.name;

/** The hand-history files among those picked: .txt, .xml or .zip in any letter case. */
export function historyFiles(files: Iterable<File>): File[] {
  return [...files].filter((file) => {
    const path = relativePath(file).toLowerCase();
    return HISTORY_ENDINGS.some((ending) => path.endsWith(ending));
  });
}

/** The files in order, a new chunk whenever the next file would take one past CHUNK_BYTES. */
export function chunkFiles<T extends { size: number }>(files: readonly T[]): T[][] {
  const chunks: T[][] = [];
  let current: T[] = [];
  let bytes = 0;
  for (const file of files) {
    if (current.length > 0 && bytes + file.size > CHUNK_BYTES) {
      chunks.push(current);
      current = [];
      bytes = 0;
    }
    current.push(file);
    bytes += file.size;
  }
  if (current.length > 0) chunks.push(current);
  return chunks;
}

/** "batch_", the time in milliseconds, "_" and six base-36 digits of a random fraction. */
export function newBatchId(now = Date.now(), random = Math.random()): string {
  return `batch_${now}_${random.toString(36).slice(2, 8)}`;
}
