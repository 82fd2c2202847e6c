// An import of picked files: chunk after chunk under one batch id, "finalize" on the last, the
// progress reported as the bytes go.
import type { UploadProgress } from '../../../lib/status';
import { chunkFiles, newBatchId, relativePath } from './importFiles';
import { uploadChunk, type Progress } from './uploadChunk';

export type SendChunk = (form: FormData, progress: Progress) => Promise<void>;

const bytesOf = (files: readonly File[]) => files.reduce((total, file) => total + file.size, 0);

/** Sends the files; rejects with the failure of the first chunk that fails for good. */
export async function uploadFiles(
  files: readonly File[],
  report: (progress: UploadProgress) => void,
  send: SendChunk = uploadChunk,
  batchId = newBatchId(),
): Promise<void> {
  const chunks = chunkFiles(files);
  const bytesTotal = bytesOf(files);
  const base = { status: 'uploading' as const, totalFiles: files.length, totalBatches: chunks.length, bytesTotal };
  let filesUploaded = 0;
  let finished = 0;
  report({ ...base, filesUploaded, currentBatch: 0, bytesSent: 0 });
  for (const [index, chunk] of chunks.entries()) {
    const form = new FormData();
    form.append('upload_batch_id', batchId);
    if (index === chunks.length - 1) form.append('finalize', 'true');
    for (const file of chunk) form.append(relativePath(file), file, file.name);
    const chunkBytes = bytesOf(chunk);
    let lastPercent: number | null = null;
    await send(form, (loaded) => {
      const sent = finished + Math.min(loaded, chunkBytes);
      const percent = bytesTotal === 0 ? 0 : Math.floor((sent * 100) / bytesTotal);
      if (percent === lastPercent) return;
      lastPercent = percent;
      report({ ...base, filesUploaded, currentBatch: index, bytesSent: sent });
    });
    filesUploaded += chunk.length;
    finished += chunkBytes;
    report({ ...base, filesUploaded, currentBatch: index + 1, bytesSent: finished });
  }
}
