// The sites the player has hands at, for the variant and table sizes in scope. Asked again when
// the scope or the account changes; never in tournament mode.
import { useEffect, useState } from 'react';
import { currentUser } from '../../lib/currentUser';
import { readGames, type GameEntry } from '../../lib/filterTokens';
import { numericUserId } from '../../lib/numericUserId';

/** The signed-in account as the statistics routes know it, or null while unknown. */
export function useNumericUserId(): string | null {
  const [id, setId] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    void (async () => {
      try {
        const user = await currentUser();
        if (!user) throw new Error('nobody is signed in');
        const numeric = await numericUserId(user.id);
        if (live) setId(numeric);
      } catch (error) {
        console.error('Auth error:', error);
      }
    })();
    return () => {
      live = false;
    };
  }, []);
  return id;
}

export function gamesPath(variant: string, tableSizes: string, userId: string): string {
  const enc = encodeURIComponent;
  return `/api/stats/games?variant=${enc(variant)}&table_size=${enc(tableSizes)}&user_id=${enc(userId)}`;
}

export function useGamesList(variant: string, tableSizes: string, tournament: boolean, userId: string | null): GameEntry[] {
  const [games, setGames] = useState<GameEntry[]>([]);
  useEffect(() => {
    if (tournament || userId === null) {
      setGames([]);
      return;
    }
    const abort = new AbortController();
    void (async () => {
      try {
        const response = await fetch(gamesPath(variant, tableSizes, userId), { signal: abort.signal });
        if (!response.ok) throw new Error(`HTTP ${response.status}`);
        const reply: unknown = await response.json();
        if (!abort.signal.aborted) setGames(readGames(reply));
      } catch (error) {
        if (abort.signal.aborted) return;
        console.error('[selvanite] games not read', error);
        setGames([]);
      }
    })();
    return () => abort.abort();
  }, [variant, tableSizes, tournament, userId]);
  return games;
}
