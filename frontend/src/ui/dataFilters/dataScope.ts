// The scope the data pages hand to their body: what the service is asked about.
import { useMemo } from 'react';
import { periodRangeText, type Period } from '../../lib/period';
import type { DataFilters } from './useDataFilters';

export interface DashboardScope {
  variant: string;
  tableSizes: string;
  /** The chosen sites joined by ","; empty for every site, always empty for tournaments. */
  sites: string;
  /** "from-to" in UNIX seconds; empty for all time. */
  timeRange: string;
  epoch: number;
  firstTab: 'stacks' | 'stakes';
  tabKey: 'database_breakdown_mtt' | 'database_breakdown';
}

/** The time range follows the clock: it is computed again whenever the period or the refresh counter changes. */
export function useTimeRange(period: Period, epoch: number): string {
  return useMemo(() => {
    void epoch;
    return periodRangeText(period, new Date());
  }, [period, epoch]);
}

export function useDashboardScope(data: DataFilters, rooms: string[], period: Period, epoch: number): DashboardScope {
  const timeRange = useTimeRange(period, epoch);
  const { variant, tableSizes, tournament } = data;
  const sites = tournament ? '' : rooms.join(',');
  return useMemo(
    () => ({
      variant,
      tableSizes,
      sites,
      timeRange,
      epoch,
      firstTab: tournament ? 'stacks' : 'stakes',
      tabKey: tournament ? 'database_breakdown_mtt' : 'database_breakdown',
    }),
    [variant, tableSizes, sites, timeRange, epoch, tournament],
  );
}
