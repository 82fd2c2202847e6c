// The main page's import controls: the Import Hands dialog, the upload of a picked folder with its
// progress, and the poller of the web service's import job that takes over once the files are up.
import { createElement, useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { errorText as userErrorText } from '../../../lib/errorText';
import type { ImportJob, UploadProgress } from '../../../lib/status';
import { useOpenedOnce } from '../../../ui/useOpenedOnce';
import { useImportStatus } from '../useImportStatus';
import { leaveGuard } from './leaveGuard';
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

  const startUpload = useCallback(
    (files: File[]) => {
      // A new import makes the service forget the one that has finished.
      const finished = held.current.upload === null && held.current.job !== null && FINISHED.has(held.current.job.status);
      if (finished) {
        dropJob();
        fetch(STATUS_ROUTE, { method: 'DELETE' }).catch((error) => console.error('[useImportStatus] Failed to forget the finished job:', error));
      }
      void (async () => {
        try {
          await uploadFiles(files, (progress) => live.current && setUpload(progress), send);
          leaveGuard.release();
          if (!live.current) return;
          setUpload(null);
          startBurst();
        } catch (error) {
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
