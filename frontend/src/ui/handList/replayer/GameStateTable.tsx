// The drawn table of one step: the felt, the seats on its rail, the chips in front of them and
// the pot and board in the middle.
import { Box } from '@mui/material';
import { memo, useMemo } from 'react';
import type { LogToken } from '../../../lib/replay/actionLog';
import { layoutSeats, placeChips, type Box as Rect, type ChipRequest } from '../../../lib/replay/seatLayout';
import type { SeatView, TableState } from '../../../lib/replay/tableState';
import { PlayingCard } from './PlayingCard';
import { SeatPlate, type BadgeDrawer } from './SeatPlate';

export interface Amounts {
  /** Seat labels and chips: one decimal in big blinds, or money. */
  seat: (valueBB: number) => string;
  /** The centre's pot figures: hundredths in big blinds, or money. */
  centre: (valueBB: number) => string;
}

interface Chip {
  kind: 'bet' | 'win' | 'ante';
  seat: SeatView;
  text: string;
  title?: string;
}

const CHIP_COLOURS = { bet: '#a77903', win: '#409245', ante: '#5c5c66' };

/** The part of a preflop bet that the blinds put in: the straddle, 1 for the big blind, 0.5 for the small blind. */
function blindPart(seat: SeatView, seats: number, boardShown: boolean): number {
  if (boardShown) return 0;
  if (seat.isStraddler && seat.straddleBB !== undefined) return seat.straddleBB;
  if (seat.pos === 'BB') return 1;
  if (seat.pos === 'SB' || (seat.pos === 'BTN' && seats === 2)) return 0.5;
  return 0;
}

export function centreFigures(state: TableState): { ante: number; pot: number; total: number; showTotal: boolean } {
  const boardShown = state.board.length > 0;
  const antes = state.seats.reduce((sum, seat) => sum + (seat.anteBB ?? 0), 0);
  const bets = state.seats.reduce((sum, seat) => sum + seat.betBB, 0);
  const ante = antes > 0 ? antes : boardShown ? 0 : state.totalPotBB - bets;
  const voluntary = state.seats.reduce((sum, seat) => sum + Math.max(0, seat.betBB - blindPart(seat, state.seats.length, boardShown)), 0);
  return { ante, pot: state.totalPotBB - voluntary, total: state.totalPotBB, showTotal: voluntary > 1e-9 };
}

export interface GameStateTableProps {
  state: TableState;
  width: number;
  height: number;
  amounts: Amounts;
  award: boolean;
  badges?: Record<number, BadgeDrawer>;
  aliases?: Record<number, string>;
  strips: Map<number, LogToken[]> | null;
}

export const GameStateTable = memo(function GameStateTable({ state, width, height, amounts, award, badges, aliases, strips }: GameStateTableProps) {
  const count = state.seats.length;
  const layout = useMemo(() => layoutSeats(width, height, count), [width, height, count]);
  const scale = layout.scale;

  const chips: Chip[] = [];
  for (const seat of state.seats) {
    if (award && seat.wonChipsBB !== undefined && seat.wonChipsBB > 0) chips.push({ kind: 'win', seat, text: amounts.seat(seat.wonChipsBB) });
    else if (!award && seat.betBB > 0) {
      const text = amounts.seat(seat.betBB);
      chips.push(
        seat.isStraddler
          ? { kind: 'bet', seat, text: `${text} STR`, title: `straddle ${amounts.seat(seat.straddleBB ?? seat.betBB)} — acts last preflop` }
          : { kind: 'bet', seat, text },
      );
    }
  }
  for (const seat of state.seats) {
    if (!seat.folded && seat.anteBB !== undefined && seat.anteBB > 0) {
      chips.push({ kind: 'ante', seat, text: amounts.seat(seat.anteBB), title: `ante ${amounts.seat(seat.anteBB)} (dead money)` });
    }
  }
  const requests: ChipRequest[] = chips.map((chip) => ({
    seat: chip.seat.seatIndex,
    w: (22 + chip.text.length * 6.6) * scale,
    h: 20 * scale,
    preferred: chip.kind !== 'ante',
  }));
  const placed = placeChips(layout, width, height, requests);

  const { felt, centre } = layout;
  const figures = centreFigures(state);
  return (
    <Box data-testid="game-table" data-scale={scale.toFixed(2)} style={{ width, height }} sx={{ position: 'relative' }}>
      <Felt cx={felt.cx} cy={felt.cy} rx={felt.rx} ry={felt.ry} />
      <Centre state={state} figures={figures} amounts={amounts} box={centre} scale={scale} />
      {state.seats.map((seat) => {
        const at = layout.seats[seat.seatIndex];
        if (!at) return null;
        // A plain element: ten of them are placed again on every step, most of them unchanged.
        return (
          <div
            key={`${seat.seat}-${seat.seatIndex}`}
            style={{ position: 'absolute', left: at.x, top: at.y, transform: `translate(-50%, -50%) scale(${scale})`, transformOrigin: 'center' }}
          >
            <SeatPlate
              view={seat}
              amount={amounts.seat}
              narrow={layout.narrow}
              badge={badges?.[seat.seat]}
              alias={aliases?.[seat.seat]}
              strip={strips ? (strips.get(seat.seat) ?? []) : null}
            />
          </div>
        );
      })}
      {chips.map((chip, i) => (
        <ChipView
          key={`${chip.kind}-${chip.seat.seat}`}
          kind={chip.kind}
          seat={chip.seat.seat}
          text={chip.text}
          title={chip.title}
          x={placed[i].x}
          y={placed[i].y}
          scale={scale}
        />
      ))}
    </Box>
  );
});

const feltLook = {
  position: 'absolute',
  background: 'radial-gradient(ellipse at center, #f7f7f8 0%, #f2f2f4 100%)',
  border: '2px solid #e9e9eb',
  boxShadow: 'inset 0 2px 14px rgba(0,0,0,0.06)',
  boxSizing: 'border-box',
} as const;

/** The felt changes only with the table's size. */
const Felt = memo(function Felt({ cx, cy, rx, ry }: { cx: number; cy: number; rx: number; ry: number }) {
  return <Box aria-hidden style={{ left: cx - rx, top: cy - ry, width: rx * 2, height: ry * 2, borderRadius: `${ry}px` }} sx={feltLook} />;
});

const chipLook = {
  position: 'absolute',
  display: 'flex',
  alignItems: 'center',
  gap: '4px',
  whiteSpace: 'nowrap',
  fontSize: 12,
  fontWeight: 700,
  color: '#161616',
  fontVariantNumeric: 'tabular-nums',
} as const;
const winChipLook = { ...chipLook, animation: 'sv-chip-pop 0.32s ease-out', '@keyframes sv-chip-pop': { from: { opacity: 0 }, to: { opacity: 1 } } } as const;
const chipDotLooks = Object.fromEntries(
  Object.entries(CHIP_COLOURS).map(([kind, colour]) => [
    kind,
    { width: 14, height: 14, borderRadius: '50%', background: colour, boxShadow: 'inset 0 0 0 2px rgba(255,255,255,0.35)' },
  ]),
);

interface ChipProps {
  kind: Chip['kind'];
  seat: number;
  text: string;
  title?: string;
  x: number;
  y: number;
  scale: number;
}

/** Most chips stay where they are from one step to the next: those are not drawn again. */
const ChipView = memo(function ChipView({ kind, seat, text, title, x, y, scale }: ChipProps) {
  return (
    <Box
      data-chip={kind}
      data-chip-seat={seat}
      title={title}
      style={{ left: x, top: y, transform: `translate(-50%, -50%) scale(${scale})` }}
      sx={kind === 'win' ? winChipLook : chipLook}
    >
      <Box component="span" sx={chipDotLooks[kind]} />
      {text}
    </Box>
  );
});

function Centre(props: { state: TableState; figures: ReturnType<typeof centreFigures>; amounts: Amounts; box: Rect; scale: number }) {
  const { state, figures, amounts, box, scale } = props;
  const pots = state.pots;
  return (
    <Box
      data-testid="table-centre"
      style={{ left: box.x, top: box.y, transform: `translate(-50%, -50%) scale(${scale})` }}
      sx={{
        position: 'absolute',
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'center',
        gap: '4px',
        whiteSpace: 'nowrap',
      }}
    >
      {state.totalPotBB > 0 && (
        <>
          {figures.ante > 1e-9 && <Box sx={{ fontSize: 11, fontStyle: 'italic', color: '#7b7b85' }}>{`ante ${amounts.centre(figures.ante)}`}</Box>}
          <Box data-testid="pot" sx={{ fontSize: 13, fontWeight: 700, color: '#161616', display: 'flex', gap: '8px' }}>
            <span>{`pot ${amounts.centre(figures.pot)}`}</span>
            {figures.showTotal && <Box component="span" sx={{ color: '#7b7b85', fontWeight: 600 }}>{`TOTAL ${amounts.centre(figures.total)}`}</Box>}
          </Box>
        </>
      )}
      {state.board.length > 0 && <Board cards={state.board} />}
      {pots.length > 1 && (
        <Box data-testid="pots" sx={{ display: 'flex', gap: '10px', fontSize: 11, color: '#5c5c66', fontWeight: 600 }}>
          {pots.map((pot, i) => (
            <span key={i}>{i === 0 ? `Main ${amounts.centre(pot.amountBB)}` : `Side ${i} ${amounts.centre(pot.amountBB)}`}</span>
          ))}
        </Box>
      )}
    </Box>
  );
}

/** The board changes on three steps of a hand: it is drawn again only then. */
const Board = memo(
  function Board({ cards }: { cards: string[] }) {
    return (
      <Box data-testid="board" sx={{ display: 'flex', gap: '3px' }}>
        {cards.map((card) => (
          <PlayingCard key={card} card={card} width={34} />
        ))}
      </Box>
    );
  },
  (a, b) => a.cards.join() === b.cards.join(),
);
