// The data pages' filters as the player left them: read at creation, written whole 600 ms after
// the last change, with each format's last choice remembered alongside.
//
// What the player stored is never written over by accident: after a failed read nothing is
// written until the player changes something, and the per-format memory, when its read failed,
// is read again just before it is written, so formats this page could not read are kept.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import {
  DEFAULT_FILTERS,
  FILTERS_KEY,
  FORMAT_MEMORY_KEY,
  isTournamentVariant,
  mergeMemory,
  readFormatMemory,
  readStoredFilters,
  remember,
  switchFormat,
  tableSizesOf,
  variantOf,
  isPlainObject,
  type FormatMemory,
  type PageFilters,
} from '../../lib/filters';
import { readViewerPref, saveViewerPref } from '../../lib/viewerPrefs';

export const FILTER_WRITE_MS = 600;

export interface DataFilters {
  filters: PageFilters;
  /** The stored filters have been read (or their read has failed). */
  loaded: boolean;
  variant: string;
  tableSizes: string;
  tournament: boolean;
  change: (next: PageFilters) => void;
  chooseFormat: (format: string) => void;
}

type MemoryRead = 'pending' | 'read' | 'failed';

export function useDataFilters(): DataFilters {
  const [filters, setFilters] = useState<PageFilters>({ ...DEFAULT_FILTERS });
  const [loaded, setLoaded] = useState(false);
  const live = useRef(true);
  const playerChanged = useRef(false);
  const filtersReadFailed = useRef(false);
  const memory = useRef<FormatMemory>({});
  const memoryRead = useRef<MemoryRead>('pending');
  /** Formats remembered in this page's life (laid over whatever is read later). */
  const rememberedHere = useRef<FormatMemory>({});
  const filterTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const memoryTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const scheduleFilterWrite = useCallback((record: PageFilters) => {
    if (filtersReadFailed.current && !playerChanged.current) return;
    clearTimeout(filterTimer.current);
    filterTimer.current = setTimeout(() => void saveViewerPref(FILTERS_KEY, record), FILTER_WRITE_MS);
  }, []);

  const writeMemory = useCallback(async () => {
    if (memoryRead.current === 'failed') {
      if (!playerChanged.current) return;
      const again = await readViewerPref(FORMAT_MEMORY_KEY);
      if (!again.ok || !live.current) return;
      memoryRead.current = 'read';
      memory.current = mergeMemory(readFormatMemory(again.value), rememberedHere.current);
    }
    await saveViewerPref(FORMAT_MEMORY_KEY, memory.current);
  }, []);

  const scheduleMemoryWrite = useCallback(() => {
    clearTimeout(memoryTimer.current);
    memoryTimer.current = setTimeout(() => void writeMemory(), FILTER_WRITE_MS);
  }, [writeMemory]);

  // Creation: the stored filters and the per-format memory.
  useEffect(() => {
    live.current = true;
    void readViewerPref(FILTERS_KEY).then((read) => {
      if (!live.current) return;
      filtersReadFailed.current = !read.ok;
      if (read.ok && isPlainObject(read.value) && Object.keys(read.value).length > 0) {
        setFilters((current) => ({ ...current, ...readStoredFilters(read.value) }));
      }
      setLoaded(true);
    });
    void readViewerPref(FORMAT_MEMORY_KEY).then((read) => {
      if (!live.current) return;
      if (!read.ok) {
        memoryRead.current = 'failed';
        return;
      }
      memoryRead.current = 'read';
      memory.current = mergeMemory(readFormatMemory(read.value), rememberedHere.current);
      if (Object.keys(rememberedHere.current).length > 0) void saveViewerPref(FORMAT_MEMORY_KEY, memory.current);
    });
    return () => {
      live.current = false;
      clearTimeout(filterTimer.current);
      clearTimeout(memoryTimer.current);
    };
  }, []);

  // Once loaded, every state of the filters is stored, and its format's choice remembered.
  useEffect(() => {
    if (!loaded) return;
    // Defaults shown after a failed read are not the player's choice: nothing of them is kept.
    if (filtersReadFailed.current && !playerChanged.current) return;
    scheduleFilterWrite(filters);
    const next = remember(memory.current, filters);
    if (!next) return;
    memory.current = next;
    rememberedHere.current = { ...rememberedHere.current, [filters.format]: next[filters.format] };
    if (memoryRead.current !== 'pending') scheduleMemoryWrite();
  }, [filters, loaded, scheduleFilterWrite, scheduleMemoryWrite]);

  const change = useCallback((next: PageFilters) => {
    playerChanged.current = true;
    setFilters(next);
  }, []);

  const chooseFormat = useCallback((format: string) => {
    setFilters((current) => {
      if (current.format === format) return current;
      playerChanged.current = true;
      return switchFormat(current, format, memory.current);
    });
  }, []);

  return useMemo(() => {
    const variant = variantOf(filters);
    return {
      filters,
      loaded,
      variant,
      tableSizes: tableSizesOf(filters),
      tournament: isTournamentVariant(variant),
      change,
      chooseFormat,
    };
  }, [filters, loaded, change, chooseFormat]);
}
