// The Hearth page: the player's sessions from the results route, fetched again on every epoch,
// shown by the goal tracker.
import { Box } from '@mui/material';
import { useEffect, useRef, useState } from 'react';
import { TitleBar } from '../../ui/TitleBar';
import type { SidebarPageProps } from '../../ui/sidebarPage';
import { GoalTracker } from './GoalTracker';
import { resultsAddress, sessionsFromResults, SESSIONS_COUNT, type TrackerSession } from '../../lib/goals/sessions';

/** The sessions of the latest fetch to answer for the latest epoch; null before the first. */
export function useTrackerSessions(epoch: number): TrackerSession[] | null {
  const [sessions, setSessions] = useState<TrackerSession[] | null>(null);
  const latest = useRef(0);
  useEffect(() => {
    const mine = ++latest.current;
    const controller = new AbortController();
    void (async () => {
      try {
        const response = await fetch(resultsAddress(SESSIONS_COUNT), { signal: controller.signal });
        const rows: unknown = response.ok ? await response.json() : [];
        if (mine === latest.current) setSessions(sessionsFromResults(rows));
      } catch (error) {
        if (mine === latest.current && !controller.signal.aborted) console.error('[selvanite] hearth sessions', error);
      }
    })();
    return () => controller.abort();
  }, [epoch]);
  return sessions;
}

export default function HearthPage({ epoch }: SidebarPageProps) {
  const sessions = useTrackerSessions(epoch);
  return (
    <TitleBar>
      <Box data-testid="page-hearth" className="sv-page-body" sx={{ px: 2, pt: 2, pb: 3 }}>
        <GoalTracker sessions={sessions} />
      </Box>
    </TitleBar>
  );
}
