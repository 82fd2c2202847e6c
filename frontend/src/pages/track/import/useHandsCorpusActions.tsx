// The main page's import controls: the Import Hands dialog, the upload of a picked folder with its
// progress, and the poller of the web service's import job that takes over once the files are up.
import { createElement, useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { errorText as userErrorText } from '../../../lib/errorText';
import type { ImportJob, UploadProgress } from '../../../lib/status';
import { useOpenedOnce } from '../../../ui/useOpenedOnce';
import { useImportStatus } from '../useImportStatus';
import { leaveGuard } from './leaveGuard';
import { relativePath } from './importFiles';
import { uploadFiles, type SendChunk } from './uploadFiles';
import { useIsAdmin } from './useIsAdmin';
import { UserHandImportModal } from './UserHandImportModal';

export const STATUS_ROUTE = '/api/user-hand-import/status';

export interface HandsCorpusOptions {
  /** Offer the deletion of the player's hands among the actions (not offered by the main page). */
  withDelete?: boolean;
  /** An import that was seen running has finished (3 s after the service said so). */
  onImported: () => void;
  /** How a chunk is sent (tests). */
  send?: SendChunk;
}

export interface HandsCorpusActions {
  openImport: () => void;
  /** The dialog, to be placed once in the page. */
  overlays: ReactNode;
  job: ImportJob | null;
  upload: UploadProgress | null;
  startBurst: () => void;
  actions: { openImport: () => void; startBurst: () => void };
  /** The upload's share sent, 0..1, while one runs. */
  progress: number | null;
}

const FINISHED = new Set(['completed', 'failed']);

/** What the footer says of files that changed after they were picked; the others were sent. */
export function unreadableText(files: readonly File[]): string {
  const names = files.map(relativePath);
  const shown = names.length <= 3 ? names.join(', ') : `${names.slice(0, 3).join(', ')} and ${names.length - 3} more`;
  const which =
    files.length === 1 ? `${shown} could not be read again and was not sent` : `${files.length} files (${shown}) could not be read again and were not sent`;
  return `${which}: a poker client changed it after you picked the folder. The other files were sent; import the folder again once the table has closed.`;
}

export function useHandsCorpusActions({ onImported, send }: HandsCorpusOptions): HandsCorpusActions {
  const [open, setOpen] = useState(false);
  const [upload, setUpload] = useState<UploadProgress | null>(null);
  const isAdmin = useIsAdmin();
  const { job, startBurst, dropJob } = useImportStatus(onImported);
  const held = useRef({ upload, job });
  held.current = { upload, job };
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  // Set at once, not at the next drawing: two picks in one turn would otherwise both start.
  const uploading = useRef(false);

  const startUpload = useCallback(
    (files: File[]) => {
      // One import at a time: two would send every file twice under two batches.
      if (uploading.current) return;
      uploading.current = true;
      // A new import makes the service forget the one that has finished.
      const finished = held.current.upload === null && held.current.job !== null && FINISHED.has(held.current.job.status);
      if (finished) {
        dropJob();
        fetch(STATUS_ROUTE, { method: 'DELETE' }).catch((error) => console.error('[useImportStatus] Failed to forget the finished job:', error));
      }
      void (async () => {
        try {
          const unreadable = await uploadFiles(files, (progress) => live.current && setUpload(progress), send);
          uploading.current = false;
          leaveGuard.release();
          if (!live.current) return;
          if (unreadable.length > 0) {
            console.error('[UserHandImportModal] Files not read again:', unreadable.map(relativePath));
            setUpload({ status: 'failed', message: unreadableText(unreadable), bytesSent: 0, bytesTotal: 0, filesUploaded: 0, totalFiles: files.length });
          } else {
            setUpload(null);
          }
          startBurst();
        } catch (error) {
          uploading.current = false;
          leaveGuard.release();
          console.error('[UserHandImportModal] Chunked upload failed:', error);
          if (!live.current) return;
          setUpload({
            status: 'failed',
            message: userErrorText(error, 'Upload failed'),
            bytesSent: 0,
            bytesTotal: 0,
            filesUploaded: 0,
            totalFiles: files.length,
          });
        }
      })();
    },
    [dropJob, send, startBurst],
  );

  const openImport = useCallback(() => setOpen(true), []);
  const overlays = useOpenedOnce(open)
    ? createElement(UserHandImportModal, {
        open,
        onClose: () => setOpen(false),
        onFiles: startUpload,
        isAdmin,
        busy: upload?.status === 'uploading',
      })
    : null;
  const progress =
    upload?.status === 'uploading'
      ? upload.bytesTotal !== 0
        ? upload.bytesSent / upload.bytesTotal
        : upload.filesUploaded / Math.max(1, upload.totalFiles)
      : null;
  return { openImport, overlays, job, upload, startBurst, actions: { openImport, startBurst }, progress };
}
