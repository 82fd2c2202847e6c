// The overlay over one poker table: a panel per opponent, the table's recent hands with a star to
// mark one, a new hand's cards for a while, and a frame while the table is in front. Panels and
// the hands box drag where they suit; after every drawing the page tells the native side where its
// panels lie, so that clicks pass through everywhere else.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { flushSync } from 'react-dom';
import { errorText, invoke, listen, type Unlisten } from '../../lib/bridge';
import { CardRow, card_codes } from '../../lib/hud/Cards';
import { HudPanel, type HudPanelProps } from '../../lib/hud/HudPanel';
import { format_bb, isRecord, popup_kind, type HudDefinition, type Seat } from '../../lib/hud/model';
import { useWindowHeight, useWindowWidth } from '../../ui/useWindowSize';
import { PanelReport } from './panelReport';
import {
  HANDS_BOX,
  HANDS_BOX_POINT,
  hold,
  keep_equal,
  layout_key,
  layout_point,
  NEW_HAND_MS,
  opponent_target,
  read_payload,
  read_point,
  rows_of,
  seat_point,
  type OverlayState,
  type Point,
} from './overlayModel';
import './overlay.css';

interface Drag {
  index: number;
  x: number;
  y: number;
}

interface Press extends Drag {
  px: number;
  py: number;
  stat: string | null;
  onClick?: (stat: string | null) => void;
}

/** The performance mark of the first hud_panels call that names a panel. */
const FIRST_PANELS_MARK = 'hud-first-panels';

const quiet = (promise: Promise<unknown>) => promise.catch(() => undefined);

type PointerHandlers = NonNullable<HudPanelProps['handlers']>;

const at = ([x, y]: Point) => ({ left: `${x * 100}%`, top: `${y * 100}%` });

interface SeatPanelProps {
  seat: Seat;
  rows: string[][];
  definition: HudDefinition | null;
  x: number;
  y: number;
  handlers: (index: number, point: Point, onClick?: Press['onClick']) => PointerHandlers;
  openOpponent: (seat: Seat) => (stat: string | null) => void;
}

/** An opponent's panel, drawn again only when its seat, rows or point change. */
const SeatPanel = memo(function SeatPanel({ seat, rows, definition, x, y, handlers, openOpponent }: SeatPanelProps) {
  const point: Point = [x, y];
  const clickable = (cell: string) => seat.opp !== undefined && popup_kind(cell, definition) !== null;
  return (
    <HudPanel
      seat={{ ...seat, pos: '' }}
      rows={rows}
      definition={definition}
      clickable={clickable}
      style={at(point)}
      handlers={handlers(seat.place, point, openOpponent(seat))}
    />
  );
});

export function OverlayPage({ label }: { label: string }) {
  const [state, setState] = useState<OverlayState | null>(null);
  const [pendingMark, setPendingMark] = useState<string | null>(null);
  const [drag, setDrag] = useState<Drag | null>(null);
  const [expanded, setExpanded] = useState(false);
  const [newHand, setNewHand] = useState<string | null>(null);
  const press = useRef<Press | null>(null);
  const dragNow = useRef<Drag | null>(null);
  const lastHand = useRef<string | null>(null);
  const cardTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const rootRef = useRef<HTMLDivElement>(null);
  const panelsMarked = useRef(false);
  const width = useWindowWidth();
  const height = useWindowHeight();

  const spill = state?.spill ?? 0;
  const tableWidth = width / (1 + 2 * spill);
  const tableHeight = height / (1 + 2 * spill);
  // Pointer handlers and the payload's handler read the latest drawing's values.
  const now = useRef({ state, tableWidth, tableHeight, spill, pendingMark });
  now.current = { state, tableWidth, tableHeight, spill, pendingMark };

  /** Tells the native side where the panels lie (the clicks they take). */
  const panelReport = useMemo(
    () =>
      new PanelReport((panels) => {
        // The first drawing with panels in it, for the performance tools: the overlay's first paint.
        if (panels.length > 0 && !panelsMarked.current) {
          panelsMarked.current = true;
          performance.mark(FIRST_PANELS_MARK);
        }
        void quiet(invoke('hud_panels', { label, panels }));
      }),
    [label],
  );
  const report = useCallback(() => panelReport.drawn(rootRef.current), [panelReport]);

  useEffect(() => {
    // Panels change size when their faces arrive, without a drawing of their own.
    const fonts = document.fonts;
    if (!fonts) return;
    const settled = () => panelReport.drawn(rootRef.current, true);
    fonts.addEventListener?.('loadingdone', settled);
    void fonts.ready.then(settled);
    return () => fonts.removeEventListener?.('loadingdone', settled);
  }, [panelReport]);

  const apply = useCallback((raw: unknown) => {
    const next = read_payload(raw);
    // Seats, rows and marks that came unchanged keep their objects, so their panels are not drawn
    // again. A payload that changed nothing at all (the periodic re-send, a hand that moved no
    // figure) is neither drawn nor reported: the native side holds the panels as they stand.
    const shown = now.current.state;
    const kept = keep_equal(shown, next);
    if (kept === shown && now.current.pendingMark === null) return;
    setState(kept);
    setPendingMark(null);
    const hand = next.table?.hand ?? null;
    if (hand !== null && lastHand.current !== null && hand !== lastHand.current) {
      setNewHand(hand);
      clearTimeout(cardTimer.current);
      cardTimer.current = setTimeout(() => setNewHand(null), NEW_HAND_MS);
    }
    if (hand !== null) lastHand.current = hand;
  }, []);

  useEffect(() => {
    let live = true;
    // A payload event that came first is newer than the answer to hud_data: the answer is dropped.
    let applied = false;
    const ends: Unlisten[] = [];
    void (async () => {
      // The listeners and hud_data at once: the native side takes a page's calls in the order they
      // were made, so the listeners are in place before hud_data is answered, and the first drawing
      // waits for one round trip, not two.
      const listening = Promise.allSettled([
        // Each event is drawn at once, not on a later task: the native side learns the panels'
        // new places (the clicks they take) from the drawing.
        listen('hud', (payload) => {
          if (!live) return;
          applied = true;
          flushSync(() => apply(payload));
        }),
        listen('hud-layout', (layout) => {
          if (live) flushSync(() => setState((s) => s && { ...s, layout: keep_equal(s.layout, isRecord(layout) ? layout : {}) }));
        }),
        listen('hud-active', (active) => {
          if (live) flushSync(() => setState((s) => s && { ...s, active: active === true }));
        }),
      ]);
      const data = invoke('hud_data', { label });
      // Its rejection is read below, once the listeners are known.
      data.catch(() => undefined);
      for (const result of await listening) {
        if (result.status === 'fulfilled') ends.push(result.value);
        else console.error('[hud] listen', errorText(result.reason));
      }
      if (!live) return ends.forEach((end) => end());
      try {
        const reply = await data;
        if (live && !applied) apply(reply);
      } catch (error) {
        if (live) console.error('[hud] data', errorText(error));
      }
    })();
    return () => {
      live = false;
      ends.forEach((end) => end());
      clearTimeout(cardTimer.current);
    };
  }, [apply, label]);

  useLayoutEffect(report);

  // The pointer handlers read the drawing's values through refs: they stay the same from one
  // drawing to the next, so a panel whose seat did not change is not drawn again.
  const begin = useCallback(
    (event: ReactPointerEvent<HTMLElement>, index: number, point: Point, onClick?: Press['onClick']) => {
      if (event.button !== 0 || press.current) return;
      const holder = (event.target as Element).closest?.('[data-stat]');
      try {
        event.currentTarget.setPointerCapture(event.pointerId);
      } catch {
        // A pointer the page no longer has: the drag still ends on pointer up or cancel.
      }
      press.current = { index, x: point[0], y: point[1], px: event.clientX, py: event.clientY, stat: holder?.getAttribute('data-stat') ?? null, onClick };
      dragNow.current = { index, x: point[0], y: point[1] };
      setDrag(dragNow.current);
      void quiet(invoke('hud_drag', { label, on: true }));
    },
    [label],
  );

  const move = useCallback((event: ReactPointerEvent<HTMLElement>) => {
    const p = press.current;
    if (!p) return;
    const { tableWidth: w, tableHeight: h, spill: s } = now.current;
    dragNow.current = {
      index: p.index,
      x: hold(p.x + (event.clientX - p.px) / w, s),
      y: hold(p.y + (event.clientY - p.py) / h, s),
    };
    setDrag(dragNow.current);
  }, []);

  const end = useCallback(
    (clicks: boolean) => {
      const p = press.current;
      if (!p) return;
      const d = dragNow.current ?? p;
      press.current = null;
      dragNow.current = null;
      setDrag(null);
      const dragOff = quiet(invoke('hud_drag', { label, on: false }));
      if (d.x === p.x && d.y === p.y) {
        // The opponent window opens after the table got the focus back, so it ends up in front.
        if (clicks && p.onClick) void dragOff.then(() => p.onClick!(p.stat));
        return;
      }
      const key = layout_key(now.current.state?.table ?? null);
      setState((s) => {
        if (!s) return s;
        const points = isRecord(s.layout[key]) ? s.layout[key] : {};
        return { ...s, layout: { ...s.layout, [key]: { ...points, [String(p.index)]: [d.x, d.y] } } };
      });
      invoke('hud_move', { key, index: p.index, x: d.x, y: d.y }).catch((error) => console.error('[hud] move', errorText(error)));
    },
    [label],
  );

  // A payload can take away the element under a held pointer (a player leaves and the panels are
  // made again, the table's hands go); its capture goes with it and the release reaches no panel.
  // The press ends all the same, as no click: while hud_drag is on, the overlay takes every click
  // meant for the table beneath it.
  const pressed = drag !== null;
  useEffect(() => {
    if (!pressed) return;
    const release = () => end(false);
    window.addEventListener('pointerup', release);
    window.addEventListener('pointercancel', release);
    return () => {
      window.removeEventListener('pointerup', release);
      window.removeEventListener('pointercancel', release);
    };
  }, [pressed, end]);

  const handlers = useCallback(
    (index: number, point: Point, onClick?: Press['onClick']): PointerHandlers => ({
      onPointerDown: (event: ReactPointerEvent<HTMLElement>) => begin(event, index, point, onClick),
      onPointerMove: move,
      onPointerUp: () => end(true),
      onPointerCancel: () => end(true),
      onLostPointerCapture: () => end(false),
    }),
    [begin, move, end],
  );

  const openOpponent = useCallback(
    (seat: Seat) => (stat: string | null) => {
      const current = now.current.state;
      const target = current && opponent_target(current, seat, stat);
      if (!target) return;
      invoke('open_opponent', { target }).catch((error) => console.error('[hud] opponent', errorText(error)));
    },
    [],
  );

  // A second click on a pending star asks again: the first request may be the one that is lost.
  const mark = (id: string, marked: boolean) => {
    if (!marked) {
      setPendingMark(id);
      invoke('hud_mark', { label, handId: id }).catch((error) => {
        console.error('[hud] mark', errorText(error));
        setPendingMark((pending) => (pending === id ? null : pending));
      });
    }
    void quiet(invoke('hud_drag', { label, on: false }));
  };

  const table = state?.table ?? null;
  // Only what the rows depend on: a payload that left them as they were keeps the same ones.
  const definitions = state?.definitions;
  const statsRows = state?.layout.stats;
  const hud = table ? table.hud : undefined;
  const { definition, rows } = useMemo(() => rows_of(definitions ?? [], statsRows, hud), [definitions, statsRows, hud]);
  if (!state || !table) return <div ref={rootRef} className="hud-window" />;

  const key = layout_key(table);
  const pointOf = (index: number, fallback: Point): Point =>
    drag && drag.index === index ? [drag.x, drag.y] : (layout_point(state.layout, key, index) ?? fallback);
  const share = 100 / (1 + 2 * spill);
  const offset = (spill / (1 + 2 * spill)) * 100;
  const panels = table.seats
    .filter((seat) => !seat.hero)
    .map((seat, i) => {
      const [x, y] = pointOf(seat.place, seat_point(seat.place, table.max_seats));
      return (
        <SeatPanel key={`${seat.seat}-${i}`} seat={seat} rows={rows} definition={definition} x={x} y={y} handlers={handlers} openOpponent={openOpponent} />
      );
    });

  const showCards = newHand !== null && newHand === table.hand;
  const cards = showCards
    ? table.seats
        .filter((seat) => card_codes(seat.cards).length > 0)
        .map((seat, i) => {
          const given = read_point(state.cardPoints?.[seat.place]);
          const [x, y] = layout_point(state.layout, key, seat.place) ?? seat_point(seat.place, table.max_seats);
          const point = given ?? ([x, y - 0.08] as Point);
          return (
            <div key={`${seat.seat}-${i}`} className="hud-cards" style={{ ...at(point), transform: `translate(-50%, -50%) scale(${tableWidth / 480})` }}>
              <CardRow cards={seat.cards} />
            </div>
          );
        })
    : null;

  const hands = table.hands;
  const boxPoint = pointOf(HANDS_BOX, HANDS_BOX_POINT);
  const listed = expanded ? [...hands].reverse() : hands.slice(0, 1);
  const stopDrag = (event: ReactPointerEvent) => event.stopPropagation();

  return (
    <div ref={rootRef} className="hud-window">
      <div className={state.active ? 'hud hud-active' : 'hud'} style={{ left: `${offset}%`, top: `${offset}%`, width: `${share}%`, height: `${share}%` }}>
        {panels}
        {cards}
        {hands.length > 0 && (
          <div className="hud-hands" style={at(boxPoint)} {...handlers(HANDS_BOX, boxPoint)}>
            {listed.map((hand) => {
              const marked = state.marked.includes(hand.id);
              const filled = marked || pendingMark === hand.id;
              // Closed, the box shows the latest hand in the same row from one hand to the next:
              // a new hand rewrites its cards and pot rather than making the row again. The star
              // is the hand's own, so a press that a new hand overtakes never marks that hand.
              return (
                <div key={expanded ? hand.id : 'latest'} className="hud-hand">
                  <CardRow cards={hand.cards} />
                  <span className="hud-pot">
                    {hand.pot_bb === null ? '–' : format_bb(hand.pot_bb)}
                    <span className="hud-n" title="Pot">
                      {' bb'}
                    </span>
                  </span>
                  <button
                    key={hand.id}
                    type="button"
                    className={filled ? 'hud-btn hud-star hud-marked' : 'hud-btn hud-star'}
                    title={marked ? 'Marked for review' : 'Mark for review'}
                    onPointerDown={stopDrag}
                    onClick={() => mark(hand.id, marked)}
                  >
                    {filled ? '★' : '☆'}
                  </button>
                  {hand === hands[0] && hands.length >= 2 && (
                    <button
                      type="button"
                      className="hud-btn"
                      title={expanded ? 'Last hand' : 'Last hands'}
                      onPointerDown={stopDrag}
                      onClick={() => {
                        setExpanded((e) => !e);
                        void quiet(invoke('hud_drag', { label, on: false }));
                      }}
                    >
                      {expanded ? '▴' : '▾'}
                    </button>
                  )}
                </div>
              );
            })}
          </div>
        )}
      </div>
    </div>
  );
}
