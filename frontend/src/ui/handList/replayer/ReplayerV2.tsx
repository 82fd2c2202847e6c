// Plays one hand step by step on a drawn table, with a playback bar, keys, an action history
// pane and the hosts' buttons in its corners.
import { Box, ButtonBase, Checkbox, FormControlLabel } from '@mui/material';
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { actionLogs } from '../../../lib/replay/actionLog';
import { buildSteps, streetAt, streetStarts } from '../../../lib/replay/steps';
import { deriveTableState } from '../../../lib/replay/tableState';
import type { ParsedHand } from '../../../lib/replay/types';
import { bigBlindUnit, currencySymbol, hundredths, showAmount, type UnitMode } from '../../../lib/replay/units';
import { EndIcon, HistoryIcon, NextIcon, PauseIcon, PlayIcon, PreviousIcon, StartIcon } from '../icons';
import { GameStateTable, type Amounts } from './GameStateTable';
import { historyLines, type HistoryLine } from '../../../lib/replay/history';
import type { BadgeDrawer } from './SeatPlate';
import { useReplayerPref } from './replayerPref';

export interface ReplayOptions {
  anonymize_players?: boolean;
  convert_to_bb?: boolean;
  hide_room_info?: boolean;
  hide_stakes?: boolean;
  whole_amounts?: boolean;
  seat_aliases?: Record<number, string>;
}

export const STEP_MS = 1400;
export const SPEEDS = [0.5, 1, 1.5, 2];
const PANE = 240;
const STREET_BUTTONS: Array<[string, string]> = [
  ['PREFLOP', 'PF'],
  ['FLOP', 'F'],
  ['TURN', 'T'],
  ['RIVER', 'R'],
];

export interface ReplayerProps {
  hand: ParsedHand;
  options: ReplayOptions;
  badges?: Record<number, BadgeDrawer>;
  aliases?: Record<number, string>;
  keyboard: boolean;
  onStep?: (step: number) => void;
  corner?: { left?: ReactNode; right?: ReactNode };
}

/** The size of an element, kept up to date; the observer lives exactly as long as the element. The
 *  third value measures again at once, for changes of layout that an observer may report late or
 *  not at all (WebKitGTK misses a flex item shrunk by its parent's padding). */
function useSize(): [React.RefCallback<HTMLElement>, { width: number; height: number } | null, () => void] {
  const [size, setSize] = useState<{ width: number; height: number } | null>(null);
  const element = useRef<HTMLElement | null>(null);
  const measure = useCallback(() => {
    const node = element.current;
    if (!node) return;
    const rect = node.getBoundingClientRect();
    setSize((old) =>
      old && Math.abs(old.width - rect.width) < 0.5 && Math.abs(old.height - rect.height) < 0.5 ? old : { width: rect.width, height: rect.height },
    );
  }, []);
  const ref = useCallback(
    (node: HTMLElement | null) => {
      if (!node) return;
      element.current = node;
      measure();
      const observer = new ResizeObserver(measure);
      observer.observe(node);
      return () => {
        observer.disconnect();
        if (element.current === node) element.current = null;
      };
    },
    [measure],
  );
  return [ref, size, measure];
}

const forward = (step: number) => step + 1;
const back = (step: number) => step - 1;

const isTyping = (target: EventTarget | null) =>
  target instanceof HTMLElement && target.closest('input, textarea, select, [contenteditable]:not([contenteditable=false])') !== null;

export function ReplayerV2({ hand, options, badges, aliases, keyboard, onStep, corner }: ReplayerProps) {
  const steps = useMemo(() => buildSteps(hand), [hand]);
  const last = steps.length - 1;
  const unit = useMemo(() => bigBlindUnit(hand), [hand]);
  const symbol = currencySymbol(hand.currency);
  const [step, setStep] = useState(0);
  const [playing, setPlaying] = useState(false);
  const [speed, setSpeed] = useState(1);
  const [mode, setMode] = useState<UnitMode>(options.convert_to_bb === false ? 'money' : 'bb');
  const [pane, setPane] = useState<'history' | null | undefined>(undefined);
  const [pref, setPref] = useReplayerPref();
  const [rootRef, rootSize] = useSize();
  const [tableRef, tableSize, measureTable] = useSize();
  const [barRef, barSize] = useSize();

  // The pane starts open unless the replayer's first measured width is below 640 px.
  useLayoutEffect(() => {
    if (pane === undefined && rootSize) setPane(rootSize.width < 640 ? null : 'history');
  }, [rootSize, pane]);

  const current = steps[Math.min(step, last)];
  const state = useMemo(
    () =>
      deriveTableState(hand, current.actionsApplied, {
        viewStreet: current.street,
        award: current.kind === 'award',
        settled: current.kind === 'collect',
        actionOnStepOnly: true,
        anonymize: options.anonymize_players === true,
      }),
    [hand, current, options.anonymize_players],
  );
  const strips = useMemo(() => (pref.actions ? actionLogs(hand, current.actionsApplied) : null), [hand, current, pref.actions]);
  const names = useMemo(
    () => new Map(deriveTableState(hand, 0, { anonymize: options.anonymize_players === true }).seats.map((s) => [s.seat, s.name])),
    [hand, options.anonymize_players],
  );
  const lines = useMemo(() => historyLines(hand, steps, names, unit), [hand, steps, names, unit]);
  const starts = useMemo(() => streetStarts(steps), [steps]);
  const amounts = useMemo<Amounts>(
    () => ({
      seat: (value) => showAmount(value, mode, unit, symbol),
      centre: (value) => (mode === 'bb' ? hundredths(value) : showAmount(value, mode, unit, symbol)),
    }),
    [mode, unit, symbol],
  );

  useEffect(() => onStep?.(step), [step, onStep]);

  // Playback: one step every 1400 ms at speed 1; it stops by itself at the last step.
  useEffect(() => {
    if (!playing) return;
    if (step >= last) {
      setPlaying(false);
      return;
    }
    const timer = setTimeout(() => setStep((s) => Math.min(s + 1, last)), STEP_MS / speed);
    return () => clearTimeout(timer);
  }, [playing, step, speed, last]);

  // The controls' actions are kept across steps (a move by one is a function of the step), so the
  // history pane's hundreds of lines and the bar's buttons are drawn again only when they change.
  const go = useCallback(
    (target: number | ((from: number) => number), stop: boolean) => {
      setStep((from) => Math.max(0, Math.min(last, typeof target === 'number' ? target : target(from))));
      if (stop) setPlaying(false);
    },
    [last],
  );
  const pick = useCallback((target: number) => go(target, true), [go]);
  const seek = useCallback((target: number) => go(target, false), [go]);
  const atEnd = step >= last;
  const togglePlay = useCallback(() => {
    setPlaying((on) => (on ? false : !atEnd));
  }, [atEnd]);
  const togglePane = useCallback(() => setPane((p) => (p === 'history' ? null : 'history')), []);
  const showActions = useCallback((actions: boolean) => setPref({ ...pref, actions }), [pref, setPref]);

  useEffect(() => {
    if (!keyboard) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || isTyping(event.target)) return;
      if (event.key === 'ArrowRight') go(forward, true);
      else if (event.key === 'ArrowLeft') go(back, true);
      else if (event.key === ' ') togglePlay();
      else if (event.key === 'Home') go(0, false);
      else if (event.key === 'End') go(last, false);
      else return;
      event.preventDefault();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [keyboard, last, go, togglePlay]);

  const narrowShell = (rootSize?.width ?? 1000) < 640;
  const paneOverTable = pane === 'history' && (rootSize?.width ?? 1000) < PANE + 620;
  const currentStreet = streetAt(steps, step);
  const wideBar = (barSize?.width ?? 1000) >= 448;
  const tableNarrow = (tableSize?.width ?? 1000) < 600;
  // The pane beside the table, the header's padding and the shell's own size all change the
  // table's area: measure it again after each such layout.
  useLayoutEffect(measureTable, [measureTable, pane, paneOverTable, tableNarrow, narrowShell, rootSize]);

  // The shell is drawn again on every step: plain elements, which cost no style work.
  return (
    <div
      ref={rootRef}
      data-testid="replayer"
      data-step={step}
      data-steps={steps.length}
      data-playing={playing}
      style={{ ...shellLook, padding: narrowShell ? 6 : 16 }}
    >
      <div style={areaLook}>
        <div style={{ ...columnLook, paddingRight: pane === 'history' && !paneOverTable ? PANE + 8 : 0 }}>
          <div style={{ minHeight: 36, paddingTop: tableNarrow ? 36 : 0, visibility: paneOverTable ? 'hidden' : 'visible' }}>{corner?.left}</div>
          {/* The drawn table lies in an absolute layer: its fixed size never holds its area open, so
              the area shrinks when the pane opens beside it and the table is drawn again to fit. */}
          <div ref={tableRef} style={tableAreaLook}>
            {tableSize && tableSize.width > 0 && tableSize.height > 0 && (
              <div style={tableLayerLook}>
                <GameStateTable
                  state={state}
                  width={Math.max(220, tableSize.width)}
                  height={Math.max(220, tableSize.height)}
                  amounts={amounts}
                  award={current.kind === 'award'}
                  badges={badges}
                  aliases={aliases ?? options.seat_aliases}
                  strips={strips}
                />
              </div>
            )}
          </div>
        </div>
        {pane === 'history' && <HistoryPane lines={lines} step={step} amounts={amounts} onPick={pick} />}
        <Corner open={pane === 'history'} onToggle={togglePane}>
          {corner?.right}
        </Corner>
      </div>
      <ActionsToggle checked={pref.actions} narrow={narrowShell} onChange={showActions} />
      <ProgressStrip step={step} last={last} onSeek={seek} />
      <PlaybackBar
        barRef={barRef}
        starts={starts}
        street={currentStreet}
        last={last}
        wide={wideBar}
        playing={playing}
        speed={speed}
        mode={mode}
        symbol={symbol}
        hideStakes={options.hide_stakes === true}
        go={go}
        togglePlay={togglePlay}
        setSpeed={setSpeed}
        setMode={setMode}
      />
    </div>
  );
}

const shellLook = {
  position: 'relative',
  display: 'flex',
  flexDirection: 'column',
  height: '100%',
  minHeight: 0,
  background: '#f2f2f2',
  boxSizing: 'border-box',
  overflow: 'hidden',
} as const;
const areaLook = { position: 'relative', flex: 1, minHeight: 0, display: 'flex' } as const;
const columnLook = { flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column' } as const;
const tableAreaLook = { flex: 1, minHeight: 220, minWidth: 220, position: 'relative' } as const;
const tableLayerLook = { position: 'absolute', inset: 0 } as const;

/** The history pane's button and the host's buttons in the top right corner. */
const Corner = memo(function Corner({ open, onToggle, children }: { open: boolean; onToggle: () => void; children: ReactNode }) {
  return (
    <Box sx={{ position: 'absolute', top: 0, right: 0, display: 'flex', alignItems: 'center', gap: '4px', zIndex: 3 }}>
      <ButtonBase
        aria-label={open ? 'Hide hand history' : 'Hand history'}
        title={open ? 'Hide hand history' : 'Hand history'}
        aria-pressed={open}
        onClick={onToggle}
        sx={{ width: 32, height: 32, borderRadius: '50%', color: open ? 'primary.main' : '#5c5c66' }}
      >
        <HistoryIcon />
      </ButtonBase>
      {children}
    </Box>
  );
});

const ActionsToggle = memo(function ActionsToggle({ checked, narrow, onChange }: { checked: boolean; narrow: boolean; onChange: (on: boolean) => void }) {
  return (
    <Box sx={{ display: 'flex', alignItems: 'center', pt: 1 }}>
      <FormControlLabel
        control={<Checkbox size="small" checked={checked} onChange={(event) => onChange(event.target.checked)} />}
        label={narrow ? 'History' : 'Action history'}
        slotProps={{ typography: { fontSize: 12 } }}
      />
    </Box>
  );
});

interface PlaybackBarProps {
  barRef: React.RefCallback<HTMLElement>;
  starts: Map<string, number>;
  street: string | null;
  last: number;
  wide: boolean;
  playing: boolean;
  speed: number;
  mode: UnitMode;
  symbol: string;
  hideStakes: boolean;
  go: (target: number | ((from: number) => number), stop: boolean) => void;
  togglePlay: () => void;
  setSpeed: React.Dispatch<React.SetStateAction<number>>;
  setMode: React.Dispatch<React.SetStateAction<UnitMode>>;
}

/** The streets, the playback buttons, the speed and the unit: drawn again when one of them changes,
 *  not on every step. */
const PlaybackBar = memo(function PlaybackBar(props: PlaybackBarProps) {
  const { barRef, starts, street: currentStreet, last, wide, playing, speed, mode, symbol, hideStakes, go, togglePlay, setSpeed, setMode } = props;
  return (
    <Box ref={barRef} data-testid="playback-bar" sx={{ display: 'grid', gridTemplateColumns: '1fr auto 1fr', alignItems: 'center', pt: '6px', gap: 1 }}>
      <Box sx={{ display: 'flex', gap: '2px' }}>
        {STREET_BUTTONS.map(([street, label]) => {
          const start = starts.get(street);
          const on = currentStreet === street;
          return (
            <ButtonBase
              key={street}
              data-street={street}
              aria-pressed={on}
              disabled={start === undefined}
              onClick={() => start !== undefined && go(start, true)}
              sx={{
                minWidth: 28,
                height: 26,
                px: '6px',
                borderRadius: '13px',
                fontSize: 11,
                fontWeight: 700,
                color: on ? '#fff' : '#5c5c66',
                background: on ? '#fb4e04' : 'transparent',
                '&.Mui-disabled': { opacity: 0.35 },
              }}
            >
              {label}
            </ButtonBase>
          );
        })}
      </Box>
      <Box sx={{ display: 'flex', alignItems: 'center', gap: '2px' }}>
        {wide && <BarButton label="Start" onClick={() => go(0, false)} icon={<StartIcon />} />}
        <BarButton label="Previous" onClick={() => go(back, true)} icon={<PreviousIcon />} />
        <BarButton label={playing ? 'Pause' : 'Play'} onClick={togglePlay} icon={playing ? <PauseIcon /> : <PlayIcon />} big />
        <BarButton label="Next" onClick={() => go(forward, true)} icon={<NextIcon />} />
        {wide && <BarButton label="End" onClick={() => go(last, false)} icon={<EndIcon />} />}
      </Box>
      <Box sx={{ display: 'flex', justifyContent: 'flex-end', gap: '4px' }}>
        <ButtonBase
          aria-label={`Playback speed ${speed}×`}
          title="Playback speed"
          onClick={() => setSpeed((s) => SPEEDS[(SPEEDS.indexOf(s) + 1) % SPEEDS.length])}
          sx={{
            height: 26,
            px: '8px',
            borderRadius: '13px',
            fontSize: 12,
            fontWeight: 700,
            color: speed !== 1 ? '#fff' : '#5c5c66',
            background: speed !== 1 ? '#fb4e04' : 'transparent',
          }}
        >
          {`${speed}×`}
        </ButtonBase>
        {!hideStakes && (
          <ButtonBase
            title="Toggle BB / Currency"
            aria-label="Toggle BB / Currency"
            onClick={() => setMode((m) => (m === 'bb' ? 'money' : 'bb'))}
            sx={{ height: 26, minWidth: 34, px: '8px', borderRadius: '13px', fontSize: 12, fontWeight: 700, color: '#5c5c66', border: '1px solid #e9e9eb' }}
          >
            {mode === 'bb' ? 'BB' : symbol.trim() || '$'}
          </ButtonBase>
        )}
      </Box>
    </Box>
  );
});

function BarButton({ label, onClick, icon, big }: { label: string; onClick: () => void; icon: ReactNode; big?: boolean }) {
  return (
    <ButtonBase
      aria-label={label}
      title={label}
      onClick={onClick}
      sx={{ width: big ? 38 : 30, height: big ? 38 : 30, borderRadius: '50%', color: big ? '#fff' : '#5c5c66', background: big ? '#161616' : 'transparent' }}
    >
      {icon}
    </ButtonBase>
  );
}

function ProgressStrip({ step, last, onSeek }: { step: number; last: number; onSeek: (step: number) => void }) {
  const share = last > 0 ? step / last : 0;
  return (
    <Box
      data-testid="progress"
      role="slider"
      aria-label="Progress"
      aria-valuemin={0}
      aria-valuemax={last}
      aria-valuenow={step}
      onClick={(event) => {
        const rect = event.currentTarget.getBoundingClientRect();
        if (rect.width <= 0) return;
        onSeek(Math.round(Math.min(1, Math.max(0, (event.clientX - rect.left) / rect.width)) * last));
      }}
      sx={{ height: 6, borderRadius: 3, background: '#e1e1e4', cursor: 'pointer', position: 'relative', transition: 'height 0.1s', '&:hover': { height: 8 } }}
    >
      <Box style={{ width: `${share * 100}%` }} sx={{ position: 'absolute', inset: 0, background: '#fb4e04', borderRadius: 3 }} />
    </Box>
  );
}

const HistoryPane = memo(function HistoryPane(props: { lines: HistoryLine[]; step: number; amounts: Amounts; onPick: (step: number) => void }) {
  const { lines, step, amounts, onPick } = props;
  const list = useRef<HTMLDivElement>(null);
  // The current line is marked on the page itself: a step changes two lines' mark, and none of the
  // hundreds of lines is drawn again for it.
  useLayoutEffect(() => {
    const box = list.current;
    if (!box) return;
    box.querySelector('[aria-current="step"]')?.removeAttribute('aria-current');
    box.querySelector(`[data-line="${step}"]`)?.setAttribute('aria-current', 'step');
  }, [step, lines]);
  useEffect(() => {
    const line = list.current?.querySelector<HTMLElement>(`[data-line="${step}"]`);
    line?.scrollIntoView?.({ block: 'nearest' });
  }, [step]);
  // Nothing drawn here follows the step (the effects above do): the same element is handed back.
  return useMemo(
    () => (
      <Box
        data-testid="history-pane"
        sx={{
          position: 'absolute',
          top: 0,
          right: 0,
          bottom: 0,
          width: PANE,
          background: '#f8f8f8',
          borderRadius: '8px',
          display: 'flex',
          flexDirection: 'column',
          zIndex: 2,
          boxShadow: '0 0 0 1px #e9e9eb',
        }}
      >
        <Box sx={{ height: 40, flex: 'none' }} />
        {/* No scrollbar: WebKitGTK's overlay scrollbar shows on every scroll and fades out seconds
            later, and without a graphics driver each frame of that fade redraws the whole dialog
            (a core's work for seconds after every step). The pane follows the step by itself and
            scrolls by the wheel. */}
        <Box ref={list} sx={{ flex: 1, overflow: 'auto', scrollbarWidth: 'none', px: '6px', pb: '6px' }}>
          <HistoryLines lines={lines} amounts={amounts} onPick={onPick} />
        </Box>
      </Box>
    ),
    [lines, amounts, onPick],
  );
});

const HistoryLines = memo(function HistoryLines({ lines, amounts, onPick }: { lines: HistoryLine[]; amounts: Amounts; onPick: (step: number) => void }) {
  return lines.map((line, i) => <HistoryRow key={i} index={i} line={line} amounts={amounts} onPick={onPick} />);
});

const HistoryRow = memo(function HistoryRow(props: { index: number; line: HistoryLine; amounts: Amounts; onPick: (step: number) => void }) {
  const { index, line, amounts, onPick } = props;
  let content: ReactNode;
  switch (line.kind) {
    case 'deal':
      content = (
        <>
          <Box component="span" sx={{ fontSize: 10, fontWeight: 700, textTransform: 'uppercase', letterSpacing: '0.06em', color: '#5c5c66' }}>
            {line.street}
          </Box>{' '}
          {line.cards.join(' ')}
        </>
      );
      break;
    case 'action':
      content = (
        <>
          {line.who}
          {line.verb ? ` ${line.verb}` : ''}
          {line.amountBB !== null && (
            <Box component="span" sx={{ color: '#a77903', fontWeight: 600 }}>
              {` ${amounts.seat(line.amountBB)}`}
            </Box>
          )}
        </>
      );
      break;
    case 'showdown':
      content = (
        <Box component="span" sx={{ color: '#1a9547', fontWeight: 600 }}>
          Showdown
        </Box>
      );
      break;
    case 'award':
      content = (
        <Box component="span" sx={{ color: '#1a9547', fontWeight: 700 }}>
          {line.parts.map((part) => `${part.text}${amounts.seat(part.amountBB)}`).join(', ')}
        </Box>
      );
      break;
    case 'collect':
      content = (
        <Box component="span" sx={{ fontSize: 10, textTransform: 'uppercase', color: '#7b7b85', letterSpacing: '0.06em' }}>
          chips to stack
        </Box>
      );
      break;
  }
  return (
    <ButtonBase
      data-line={index}
      onClick={() => onPick(index)}
      sx={{
        width: '100%',
        justifyContent: 'flex-start',
        textAlign: 'left',
        px: '8px',
        py: '3px',
        borderRadius: '6px',
        fontSize: 12,
        color: '#161616',
        background: 'transparent',
        '&[aria-current="step"]': { background: '#ffede4' },
        display: 'block',
      }}
    >
      {content}
    </ButtonBase>
  );
});
