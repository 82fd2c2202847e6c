// The player's stored leak-finder filters, for the variant a view falls back on.
import { useEffect, useState } from 'react';
import { isRecord } from '../../lib/hud/model';
import { loadViewerPref } from '../../lib/viewerPrefs';

export interface LeakFinderFilters {
  format: string;
  card_game: string;
  [other: string]: unknown;
}

export const LEAK_FINDER_DEFAULTS: LeakFinderFilters = { format: 'Cash', card_game: 'NLHE' };

export function leak_finder_variant(filters: LeakFinderFilters): string {
  const first = (text: unknown) => (typeof text === 'string' ? (text.split(',')[0] ?? '').trim() : '');
  const format = first(filters.format).toUpperCase() === 'MTT' ? 'MTT' : 'CASH';
  const game = first(filters.card_game) === 'PLO' ? 'PLO' : 'NLHE';
  return `${format}_${game}`;
}

/** The defaults until the read is done; a stored non-empty object is laid over them. */
export function useLeakFinderFilters(): { filters: LeakFinderFilters; variant: string } {
  const [filters, setFilters] = useState(LEAK_FINDER_DEFAULTS);
  useEffect(() => {
    let live = true;
    void loadViewerPref('filters:leakfinder_v2').then((stored) => {
      if (live && isRecord(stored) && Object.keys(stored).length > 0) setFilters({ ...LEAK_FINDER_DEFAULTS, ...stored });
    });
    return () => {
      live = false;
    };
  }, []);
  return { filters, variant: leak_finder_variant(filters) };
}
