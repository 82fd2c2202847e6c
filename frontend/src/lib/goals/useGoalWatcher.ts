// Watches today's hands for the frame: answers the daily goal and raises a desktop notification
// when a rise of the count passes a record day, the daily goal or a new block.
import { useEffect, useRef, useState } from 'react';
import { invoke } from '../bridge';
import { userGeneration } from '../currentUser';
import { dateKey } from './dates';
import { goalNotice } from './goalNotice';
import { readTrackerSettings } from './hearthlogStore';
import { bestDayBefore, resultsAddress, sessionsFromResults, SESSIONS_COUNT } from './sessions';
import { defaultSettings, type TrackerSettings } from './settings';

async function bestEarlierDay(today: string): Promise<number> {
  const response = await fetch(resultsAddress(SESSIONS_COUNT));
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  return bestDayBefore(sessionsFromResults(await response.json()), today);
}

/** The daily goal in hands, or null until the settings are known. */
export function useGoalWatcher(todayHands: number | null): number | null {
  const [settings, setSettings] = useState<TrackerSettings | null>(null);
  const loads = useRef(0);
  const lastSeen = useRef<{ day: string; count: number } | null>(null);
  const baseline = useRef<{ day: string; value: number } | null>(null);

  // Each new count reads the settings again (the latest read wins; a failed one keeps the last
  // good settings), and the first count of a day takes that day's record baseline.
  useEffect(() => {
    if (todayHands === null) return;
    const load = ++loads.current;
    void readTrackerSettings().then((read) => {
      if (load !== loads.current || read.generation !== userGeneration()) return;
      if (read.ok) setSettings(read.settings);
      else {
        console.error('[selvanite] hearth settings', read.error);
        // Without any good read the defaults stand in, as for a player with nothing stored.
        setSettings((held) => held ?? defaultSettings());
      }
    });
    const day = dateKey(new Date());
    if (baseline.current?.day !== day) {
      baseline.current = { day, value: 0 };
      bestEarlierDay(day).then(
        (value) => {
          if (baseline.current?.day === day) baseline.current = { day, value };
        },
        (error) => console.error('[selvanite] hearth records', error),
      );
    }
  }, [todayHands]);

  useEffect(() => {
    if (todayHands === null || !settings) return;
    const day = dateKey(new Date());
    const previous = lastSeen.current?.day === day ? lastSeen.current.count : null;
    lastSeen.current = { day, count: todayHands };
    const best = baseline.current?.day === day ? baseline.current.value : 0;
    const body = goalNotice(previous, todayHands, settings, best);
    if (body) invoke('notify', { body }).catch((error) => console.error('[selvanite] notify', error));
  }, [todayHands, settings]);

  return settings ? settings.daily_goal_hands : null;
}
