// An import of picked files: chunk after chunk under one batch id, "finalize" on the last, the
// progress reported as the bytes go.
import type { UploadProgress } from '../../../lib/status';
import { chunkFiles, newBatchId, relativePath } from './importFiles';
import { UnreadableFilesError, uploadChunk, type Progress } from './uploadChunk';

export type SendChunk = (form: FormData, progress: Progress) => Promise<void>;

const bytesOf = (files: readonly File[]) => files.reduce((total, file) => total + file.size, 0);

/**
 * Sends the files; rejects with the failure of the first chunk that fails for good. A file that
 * can no longer be read is left out of its chunk, whose other files go on; those files are the
 * answer.
 */
export async function uploadFiles(
  files: readonly File[],
  report: (progress: UploadProgress) => void,
  send: SendChunk = uploadChunk,
  batchId = newBatchId(),
): Promise<File[]> {
  const chunks = chunkFiles(files);
  const bytesTotal = bytesOf(files);
  const base = { status: 'uploading' as const, totalFiles: files.length, totalBatches: chunks.length, bytesTotal };
  let filesUploaded = 0;
  let finished = 0;
  const unreadable: File[] = [];
  report({ ...base, filesUploaded, currentBatch: 0, bytesSent: 0 });
  for (const [index, whole] of chunks.entries()) {
    const last = index === chunks.length - 1;
    let chunk = whole;
    for (;;) {
      // A chunk whose every file is gone is still sent when it is the last: it ends the batch.
      if (chunk.length === 0 && !last) break;
      const form = new FormData();
      form.append('upload_batch_id', batchId);
      if (last) form.append('finalize', 'true');
      for (const file of chunk) form.append(relativePath(file), file, file.name);
      const chunkBytes = bytesOf(chunk);
      let lastPercent: number | null = null;
      try {
        await send(form, (loaded) => {
          const sent = finished + Math.min(loaded, chunkBytes);
          const percent = bytesTotal === 0 ? 0 : Math.floor((sent * 100) / bytesTotal);
          if (percent === lastPercent) return;
          lastPercent = percent;
          report({ ...base, filesUploaded, currentBatch: index, bytesSent: sent });
        });
        break;
      } catch (error) {
        const gone = error instanceof UnreadableFilesError ? chunk.filter((file) => error.names.includes(relativePath(file))) : [];
        if (gone.length === 0) throw error;
        unreadable.push(...gone);
        // The files left out count as done, so the bar still ends full and only grows.
        finished += bytesOf(gone);
        chunk = chunk.filter((file) => !gone.includes(file));
      }
    }
    filesUploaded += chunk.length;
    finished += bytesOf(chunk);
    report({ ...base, filesUploaded, currentBatch: index + 1, bytesSent: finished });
  }
  return unreadable;
}
