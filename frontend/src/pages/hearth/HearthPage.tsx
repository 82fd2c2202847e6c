// The Hearth page: the player's sessions from the results route, fetched again on every epoch,
// shown by the goal tracker.
import { Box } from '@mui/material';
import { useEffect, useRef, useState } from 'react';
import { TitleBar } from '../../ui/TitleBar';
import type { SidebarPageProps } from '../../ui/sidebarPage';
import { GoalTracker } from './GoalTracker';
import { resultsAddress, resultsCurrency, sessionsFromResults, SESSIONS_COUNT, type TrackerSession } from '../../lib/goals/sessions';

export interface TrackerSessions {
  sessions: TrackerSession[];
  /** The currency of the results, which the winnings are shown in; null with none or several. */
  currency: string | null;
}

/** The sessions of the latest fetch to answer for the latest epoch; null before the first. */
export function useTrackerSessions(epoch: number): TrackerSessions | null {
  const [sessions, setSessions] = useState<TrackerSessions | null>(null);
  const latest = useRef(0);
  useEffect(() => {
    const mine = ++latest.current;
    const controller = new AbortController();
    void (async () => {
      try {
        const response = await fetch(resultsAddress(SESSIONS_COUNT), { signal: controller.signal });
        const rows: unknown = response.ok ? await response.json() : [];
        if (mine === latest.current) setSessions({ sessions: sessionsFromResults(rows), currency: resultsCurrency(rows) });
      } catch (error) {
        if (mine === latest.current && !controller.signal.aborted) console.error('[selvanite] hearth sessions', error);
      }
    })();
    return () => controller.abort();
  }, [epoch]);
  return sessions;
}

export default function HearthPage({ epoch }: SidebarPageProps) {
  const fetched = useTrackerSessions(epoch);
  return (
    <TitleBar>
      <Box data-testid="page-hearth" className="sv-page-body" sx={{ px: 2, pt: 2, pb: 3 }}>
        <GoalTracker sessions={fetched?.sessions ?? null} currency={fetched?.currency ?? null} />
      </Box>
    </TitleBar>
  );
}
