// Follows the web service's import job: once at start, every 2 s while a job runs, and in bursts
// of five polls after files were uploaded (by the program, or from the import dialog).
import { useCallback, useEffect, useRef, useState } from 'react';
import { afterFirstPaint } from '../../lib/firstPaint';
import { asImportJob, jobHasNotices, type ImportJob } from '../../lib/status';

const ACTIVE = new Set(['queued', 'uploading', 'scanning', 'parsing', 'building_stats', 'deleting']);
const POLL_MS = 2000;
const COMPLETION_MS = 3000;
const BURST = 5;

export function useImportStatus(onImported: () => void) {
  const [job, setJob] = useState<ImportJob | null>(null);
  const state = useRef({ active: false, grace: 0, seenActive: false, live: true });
  const timer = useRef<ReturnType<typeof setInterval> | null>(null);
  const completion = useRef<ReturnType<typeof setTimeout> | null>(null);
  const imported = useRef(onImported);
  imported.current = onImported;

  const poll = useCallback(async () => {
    const s = state.current;
    try {
      const response = await fetch('/api/user-hand-import/status');
      const body: unknown = response.ok ? await response.json() : null;
      if (!s.live) return;
      const next = asImportJob(body && typeof body === 'object' ? (body as { job?: unknown }).job : undefined);
      if (response.ok && next) {
        setJob(next);
        if (ACTIVE.has(next.status)) {
          s.active = true;
          s.grace = 0;
          s.seenActive = true;
        } else {
          s.active = false;
          s.grace = 0;
          if (next.status === 'completed') {
            if (completion.current) clearTimeout(completion.current);
            completion.current = setTimeout(() => {
              if (!s.live) return;
              if (s.seenActive) imported.current();
              else setJob((held) => (held && jobHasNotices(held) ? held : null));
            }, COMPLETION_MS);
          }
        }
      } else if (s.grace > 0) {
        s.grace -= 1;
      } else {
        setJob(null);
        s.active = false;
      }
    } catch (error) {
      console.error('[useImportStatus] Failed to fetch import status:', error);
    }
  }, []);

  const startPolling = useCallback(() => {
    if (timer.current) return;
    timer.current = setInterval(() => {
      const s = state.current;
      if (!s.active && s.grace <= 0) {
        clearInterval(timer.current!);
        timer.current = null;
        return;
      }
      void poll();
    }, POLL_MS);
  }, [poll]);

  const startBurst = useCallback(() => {
    state.current.grace = BURST;
    void poll();
    startPolling();
  }, [poll, startPolling]);

  useEffect(() => {
    const s = state.current;
    s.live = true;
    // The first look waits for the window's first frame, which neither it nor its answer shows.
    const cancelFirst = afterFirstPaint(() => void poll().then(() => s.active && startPolling()));
    return () => {
      s.live = false;
      cancelFirst();
      if (timer.current) clearInterval(timer.current);
      if (completion.current) clearTimeout(completion.current);
      timer.current = null;
    };
  }, [poll, startPolling]);

  /** Forgets the job held (the service was told to forget it too). */
  const dropJob = useCallback(() => {
    state.current.active = false;
    if (completion.current) clearTimeout(completion.current);
    setJob(null);
  }, []);

  return { job, startBurst, dropJob };
}
