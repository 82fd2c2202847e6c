// The signed-in main window: sidebar, the selected page, the status footer, and everything the
// native side is given at mount and kept told of while the frame lives.
import { Suspense, useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { invoke, listen } from '../../lib/bridge';
import { afterFirstPaint } from '../../lib/firstPaint';
import { useGtoToggle } from '../../lib/gridSettings';
import { onPendingSettings, pendingSettingsCount, resumePendingSettings } from '../../lib/pendingSettings';
import { ALL_TIME, parsePeriod, periodText, type Period } from '../../lib/period';
import { appVersion, openDialog } from '../../lib/shell';
import { asSyncStatus, newUnsupportedRooms, sessionFigures, statusLine, type SyncStatus } from '../../lib/status';
import { getSupabase } from '../../lib/supabase';
import { readViewerPref, saveViewerPref } from '../../lib/viewerPrefs';
import { ErrorBoundary } from '../../ui/ErrorBoundary';
import { useGoalWatcher } from '../../lib/goals/useGoalWatcher';
import { frameCount } from '../../ui/frameCount';
import { TitleBar } from '../../ui/TitleBar';
import { useWindowWidth } from '../../ui/useWindowSize';
import { AccountMenu } from './AccountMenu';
import { AutoImportPopover } from './AutoImportPopover';
import { handOverSettings } from './handOver';
import { NoHandsYet } from './NoHandsYet';
import { Sidebar, sidebarExpanded, type PageKey } from './Sidebar';
import { SIDEBAR_PAGES } from './sidebarPages';
import styles from './frame.module.css';
import { StatusFooter } from './StatusFooter';
import { useHandsCorpusActions } from './import/useHandsCorpusActions';
import { UpdateButton } from './UpdateButton';

export const STATUS_POLL_MS = 3000;
export const RESULTS_POLL_MS = 60_000;
export const RESULTS_EXTRA_MS = [5000, 15_000, 30_000];
export const RESULTS_ROUTE = '/api/hand-stats/results?variant=NLHE&min_players=2&min_stack=0&site=&table_size=&group_by=session';

const nowSeconds = () => Date.now() / 1000;
const ignore = () => undefined;

function useMounted() {
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);
  return live;
}

export function MainApp() {
  const live = useMounted();
  const [page, setPage] = useState<PageKey>('database');
  const [status, setStatus] = useState<SyncStatus | null>(null);
  const settingsWaiting = useSyncExternalStore(onPendingSettings, pendingSettingsCount);
  const [period, setPeriod] = useState<Period>(ALL_TIME);
  const periodChosen = useRef(false);
  const [rooms, setRooms] = useState<string[]>([]);
  const [choice, setChoice] = useState<boolean | null>(null);
  const [email, setEmail] = useState<string | null>(null);
  const [signingOut, setSigningOut] = useState(false);
  const [version, setVersion] = useState('');
  const [epoch, setEpoch] = useState(0);
  const [handsRemount, setHandsRemount] = useState(0);
  const [popoverAnchor, setPopoverAnchor] = useState<HTMLElement | null>(null);
  const [unsupportedRooms, setUnsupportedRooms] = useState<string[]>([]);
  const unsupportedRead = useRef<'pending' | 'read' | 'failed'>('pending');
  const [live_, setLiveSession] = useState<{ hands: number; start: number } | null>(null);
  const [todayHands, setTodayHands] = useState<number | null>(null);
  const [hud, setHud] = useGtoToggle('track_hud', true);
  const [, setHandsMarked] = useGtoToggle('database_hands_marked', false);
  const goal = useGoalWatcher(todayHands);
  const [now, setNow] = useState(nowSeconds);
  const width = useWindowWidth();
  const expanded = sidebarExpanded(choice, width);

  const sessionPushed = useRef<Promise<void>>(Promise.resolve());
  const raiseEpoch = useCallback(() => setEpoch((e) => e + 1), []);
  const corpus = useHandsCorpusActions({ withDelete: false, onImported: raiseEpoch });
  const { job, startBurst, upload } = corpus;

  const takeStatus = useCallback(
    (reply: unknown) => {
      const next = asSyncStatus(reply);
      // An answer like the last keeps the shown object, so the frame is not drawn again for it.
      if (next && live.current) setStatus((shown) => (shown && JSON.stringify(shown) === JSON.stringify(next) ? shown : next));
    },
    [live],
  );

  // Mount: the frame count, the period, the version, the session push, the status poll, the
  // listeners and the settings hand-over.
  useEffect(() => {
    let mounted = true;
    const ends: Array<() => void> = [];
    const keep = (ending: Promise<() => void>) =>
      void ending.then(
        (end) => (mounted ? ends.push(end) : end()),
        (error) => console.error('[selvanite] listen', error),
      );
    frameCount.raise();

    // The reads start once the frame is drawn: starting them, and their answers when they come
    // quickly, would hold back its first drawing. The session push is waited on from now on.
    let pushSession: () => void = ignore;
    const sessionWanted = new Promise<void>((resolve) => (pushSession = resolve));
    const client = getSupabase();
    sessionPushed.current = sessionWanted.then(() =>
      client.auth.getSession().then(({ data }) => {
        if (!mounted) return;
        invoke('set_session', { token: data.session?.access_token ?? null }).catch(ignore);
        setEmail(data.session?.user.email ?? null);
      }, ignore),
    );
    const { data: subscription } = client.auth.onAuthStateChange((event, session) => {
      // The client replays the current session to a new subscriber; it is pushed above.
      if (!mounted || event === 'INITIAL_SESSION') return;
      invoke('set_session', { token: session?.access_token ?? null }).catch(ignore);
      setEmail(session?.user.email ?? null);
      setSigningOut(false);
    });
    ends.push(() => subscription.subscription.unsubscribe());

    keep(listen('hud-toggle', () => setHud((on) => !on)));
    keep(listen('hud-defs-save', (payload) => void saveViewerPref('track_huds', payload)));
    keep(listen('hud-layout-save', (payload) => void saveViewerPref('track_hud_layout', payload)));
    const onVisible = () => document.visibilityState === 'visible' && setEpoch((e) => e + 1);
    document.addEventListener('visibilitychange', onVisible);
    ends.push(() => document.removeEventListener('visibilitychange', onVisible));
    const clock = setInterval(() => setNow(nowSeconds()), 30_000);
    ends.push(() => clearInterval(clock));

    const startReads = () => {
      pushSession();

      void readViewerPref('database_period').then((read) => {
        if (!read.ok) console.error('[selvanite] dates not read', read.error);
        // A period the player picked while the read ran wins over the stored one.
        else if (mounted && !periodChosen.current) setPeriod(parsePeriod(read.value));
      });

      appVersion().then((v) => mounted && setVersion(typeof v === 'string' ? v : ''), ignore);

      const askStatus = () => invoke('status').then((reply) => mounted && takeStatus(reply), ignore);
      void askStatus();
      const statusTimer = setInterval(() => void askStatus(), STATUS_POLL_MS);
      ends.push(() => clearInterval(statusTimer));

      void handOverSettings(() => mounted);

      void readViewerPref('track_unsupported_rooms').then((read) => {
        if (!read.ok) {
          unsupportedRead.current = 'failed';
          console.error('[selvanite] unsupported rooms not read', read.error);
          return;
        }
        unsupportedRead.current = 'read';
        if (mounted && Array.isArray(read.value)) setUnsupportedRooms(read.value.filter((r): r is string => typeof r === 'string'));
      });
    };
    ends.push(afterFirstPaint(startReads));
    // Settings an earlier run could not hand to the service go now.
    ends.push(afterFirstPaint(() => void resumePendingSettings()));

    return () => {
      mounted = false;
      for (const end of ends) end();
      frameCount.lower();
    };
  }, [takeStatus, setHud]);

  // The HUD switch goes to the native side at mount (after the session) and on every change.
  useEffect(() => {
    void sessionPushed.current.then(() => invoke('set_hud', { on: hud }).catch((error) => console.error('[selvanite] set_hud', error)));
  }, [hud]);

  // A rise of the uploads count means the program just sent files: follow the import closely.
  const lastUploads = useRef(0);
  const uploads = status?.uploads ?? 0;
  useEffect(() => {
    if (uploads > lastUploads.current) startBurst();
    lastUploads.current = uploads;
  }, [uploads, startBurst]);

  // The session figures, again whenever epoch or the uploads count changes.
  useEffect(() => {
    let running = true;
    const ask = async () => {
      try {
        const response = await fetch(RESULTS_ROUTE);
        const rows: unknown = response.ok ? await response.json() : [];
        const figures = sessionFigures(rows, nowSeconds());
        if (!figures) throw new Error('the results are not a list');
        if (!running) return;
        setLiveSession(figures.live);
        setTodayHands(figures.todayHands);
      } catch (error) {
        if (running) console.error('[selvanite] session', error);
      }
    };
    const cancelFirst = afterFirstPaint(() => void ask());
    const timers = RESULTS_EXTRA_MS.map((delay) => setTimeout(() => void ask(), delay));
    const every = setInterval(() => void ask(), RESULTS_POLL_MS);
    return () => {
      running = false;
      cancelFirst();
      timers.forEach(clearTimeout);
      clearInterval(every);
    };
  }, [epoch, uploads]);

  // Today's hands moving from one known count to another refresh the data pages.
  const lastToday = useRef<number | null>(null);
  useEffect(() => {
    if (todayHands === null) return;
    if (lastToday.current !== null && lastToday.current !== todayHands) raiseEpoch();
    lastToday.current = todayHands;
  }, [todayHands, raiseEpoch]);

  // Rooms the service reported as not supported yet join the stored list. After a failed read
  // the list is read again first, so what the player has stored is never written over.
  useEffect(() => {
    const added = newUnsupportedRooms(unsupportedRooms, job);
    if (added.length === 0) return;
    void (async () => {
      let base = unsupportedRooms;
      if (unsupportedRead.current !== 'read') {
        const fresh = await readViewerPref('track_unsupported_rooms');
        if (!fresh.ok) return;
        unsupportedRead.current = 'read';
        base = Array.isArray(fresh.value) ? fresh.value.filter((r): r is string => typeof r === 'string') : [];
      }
      const list = [...base, ...newUnsupportedRooms(base, job)];
      if (live.current) setUnsupportedRooms(list);
      await saveViewerPref('track_unsupported_rooms', list);
    })();
  }, [job, unsupportedRooms, live]);

  // An edit whose save failed is refused: the status then shows the folders as they stand and why
  // they are not saved.
  const statusAgain = useCallback(() => invoke('status').then(takeStatus, ignore), [takeStatus]);

  const addFolder = useCallback(async () => {
    let picked: unknown;
    try {
      picked = await openDialog({ directory: true });
    } catch {
      return; // cancelled or refused: nothing changes
    }
    if (typeof picked !== 'string') return;
    await invoke('add_folder', { path: picked }).then(takeStatus, statusAgain);
  }, [takeStatus, statusAgain]);

  const removeFolder = (path: string) => invoke('remove_folder', { path }).then(takeStatus, statusAgain);

  const logOut = useCallback(async () => {
    setSigningOut(true);
    try {
      const { error } = await getSupabase().auth.signOut();
      if (error) setSigningOut(false);
    } catch {
      setSigningOut(false);
    }
  }, []);

  const showMarkedHands = () => {
    setHandsMarked(true);
    setPage('hands');
    setHandsRemount((n) => n + 1);
  };

  const choosePeriod = useCallback((next: Period) => {
    periodChosen.current = true;
    setPeriod(next);
    void saveViewerPref('database_period', periodText(next));
  }, []);

  const Page = SIDEBAR_PAGES[page];
  const pageKey = page === 'hands' ? `hands:${handsRemount}` : page;
  const { openImport } = corpus;
  const autoImportOpen = popoverAnchor !== null;
  const sidebar = useMemo(
    () => (
      <Sidebar
        expanded={expanded}
        page={page}
        onPage={setPage}
        autoImportOpen={autoImportOpen}
        onAutoImport={setPopoverAnchor}
        onImport={openImport}
        account={email ? <AccountMenu email={email} expanded={expanded} signingOut={signingOut} onLogOut={() => void logOut()} /> : null}
        version={version}
        update={<UpdateButton />}
        onToggle={() => setChoice(!expanded)}
      />
    ),
    [expanded, page, autoImportOpen, openImport, email, signingOut, logOut, version],
  );
  const noHands = useMemo(() => <NoHandsYet onImport={openImport} onAddFolder={() => void addFolder()} />, [openImport, addFolder]);
  // The sidebar and the page are the same elements until one of their own props changes: the
  // frame's status poll and clock draw the footer again, never the page or the sidebar.
  const shownPage = useMemo(
    () => <Page key={pageKey} epoch={epoch} rooms={rooms} onRooms={setRooms} period={period} onPeriod={choosePeriod} noHands={noHands} />,
    [Page, pageKey, epoch, rooms, period, choosePeriod, noHands],
  );

  return (
    <div data-testid="main-app" className={`sv-frame ${styles.frame}`} data-epoch={epoch}>
      {sidebar}
      <div className={`sv-frame-surface ${styles.frameColumn}`}>
        <div className={styles.framePage}>
          <ErrorBoundary resetKey={pageKey}>
            <Suspense fallback={<TitleBar />}>{shownPage}</Suspense>
          </ErrorBoundary>
        </div>
        <StatusFooter
          status={status}
          line={statusLine(status, upload, job, settingsWaiting)}
          live={live_}
          today={todayHands !== null && goal !== null ? { hands: todayHands, goal } : null}
          nowSeconds={now}
          hud={hud}
          onHud={() => setHud((on) => !on)}
          onSync={() => void invoke('sync_now').catch(ignore)}
          onStar={showMarkedHands}
        />
      </div>
      <AutoImportPopover
        anchor={popoverAnchor}
        onClose={() => setPopoverAnchor(null)}
        status={status}
        unsupportedRooms={unsupportedRooms}
        onRemove={(path) => void removeFolder(path)}
        onAdd={() => void addFolder()}
      />
      {corpus.overlays}
    </div>
  );
}
