// The pages' benchmark harness (built by scripts/bench-pages.mjs only, never shipped): the hand
// table with many rows, a plain 100-row table to compare its scrolling with, and the replayer on
// a long hand. ?mode=list&rows=N | ?mode=static | ?mode=replayer
import { Box } from '@mui/material';
import { useState } from 'react';
import { flushSync } from 'react-dom';
import type { HandRow } from '../ui/handList/handQuery';
import { HandList } from '../ui/handList/HandList';
import { ReplayerV2 } from '../ui/handList/replayer/ReplayerV2';
import type { HandAction, ParsedHand } from '../lib/replay/types';
import { renderPage } from '../ui/PageRoot';

declare global {
  interface Window {
    __bench?: { append?: (count: number) => number; ready: boolean };
  }
}

const CARDS = ['Ah', 'Kd', 'Qs', 'Jc', 'Th', '9d', '8s', '7c', '6h', '5d', '4s', '3c', '2h'];
const POSITIONS = ['BTN', 'SB', 'BB', 'UTG', 'HJ', 'CO'];

export function benchRow(i: number): HandRow {
  return {
    hand_id: `h${i}`,
    hole_cards: [CARDS[i % 13], CARDS[(i + 5) % 13]],
    board: i % 3 === 0 ? [] : [CARDS[(i + 1) % 13], CARDS[(i + 2) % 13], CARDS[(i + 3) % 13], CARDS[(i + 4) % 13], CARDS[(i + 6) % 13]],
    action_tokens: {
      pf: [{ t: 'R', amt: 2.5, subject: true }, { t: 'F' }, { t: 'C', amt: 2.5, p: 1 }],
      flop: [
        { t: 'B', amt: 3.3, subject: true },
        { t: 'C', amt: 3.3, p: 1 },
      ],
      turn: [
        { t: 'X', subject: true },
        { t: 'X', p: 1 },
      ],
      river:
        i % 2
          ? [
              { t: 'B', amt: 12, subject: true },
              { t: 'F', p: 1 },
            ]
          : [],
    },
    seats: [{ pos: POSITIONS[i % 6] }, { pos: POSITIONS[(i + 2) % 6] }],
    strength: i % 2 ? 'TwoPair+FD+BoardPair' : 'HighCard+GS',
    net_won: ((i % 7) - 3) * 1.55,
    timestamp: `2024-03-${String((i % 27) + 1).padStart(2, '0')} 14:${String(i % 60).padStart(2, '0')}:00`,
  };
}

/** A ten-seat hand of two hundred actions over four streets, nobody folding. */
export function longHand(): ParsedHand {
  const players = Array.from({ length: 10 }, (_, i) => ({
    seat: i + 1,
    name: `Player ${i + 1}`,
    initial_stack: 100_000,
    cards: i === 0 ? ['Ah', 'Kd'] : [],
    is_hero: i === 0,
  }));
  const actions: HandAction[] = [
    { player_seat: 2, type: 'POST_SB', amount: 0.5, street: 'PREFLOP' },
    { player_seat: 3, type: 'POST_BB', amount: 1, street: 'PREFLOP' },
  ];
  const streets = ['PREFLOP', 'FLOP', 'TURN', 'RIVER'];
  let bet = 1;
  for (let k = 0; actions.length < 202; k += 1) {
    const street = streets[Math.min(3, Math.floor(k / 50))];
    const seat = (k % 10) + 1;
    if (k % 50 === 0 && k > 0) bet = 0;
    const raise = k % 5 === 0;
    if (raise) bet = bet === 0 ? 2 : bet * 1.5;
    actions.push({
      player_seat: seat,
      type: raise ? (bet === 2 && street !== 'PREFLOP' ? 'BET' : 'RAISE') : bet === 0 ? 'CHECK' : 'CALL',
      amount: raise ? bet : bet === 0 ? 0 : 1,
      street,
    });
  }
  return {
    variant: 'NL Holdem',
    stakes: { sb: 0.5, bb: 1 },
    dealer_seat: 1,
    max_players: 10,
    players,
    actions,
    streets: [
      { street: 'PREFLOP', cards: [], pot_start: 0 },
      { street: 'FLOP', cards: ['Ks', '7d', '2c'], pot_start: 0 },
      { street: 'TURN', cards: ['9h'], pot_start: 0 },
      { street: 'RIVER', cards: ['3s'], pot_start: 0 },
    ],
    winners: [{ seat: 1, amount: 500 }],
  };
}

const params = new URLSearchParams(location.search);
const mode = params.get('mode') ?? 'list';
const well = { height: '100vh', overflow: 'auto' } as const;

function ListBench() {
  const [rows, setRows] = useState(() => Array.from({ length: Number(params.get('rows') ?? 100_000) }, (_, i) => benchRow(i)));
  window.__bench = {
    ready: true,
    append: (count) => {
      const start = performance.now();
      flushSync(() => setRows((shown) => shown.concat(Array.from({ length: count }, (_, k) => benchRow(shown.length + k)))));
      return performance.now() - start;
    },
  };
  return (
    <Box className="sv-page-well" sx={well}>
      <HandList rows={rows} sort={{ column: 'date', direction: 'desc' }} onSort={() => undefined} pool={false} marks />
    </Box>
  );
}

function StaticBench() {
  window.__bench = { ready: true };
  const rows = Array.from({ length: 100 }, (_, i) => benchRow(i));
  return (
    <Box className="sv-page-well" sx={well}>
      <table style={{ borderCollapse: 'collapse', fontSize: 11 }}>
        <tbody>
          {rows.map((row) => (
            <tr key={row.hand_id} style={{ height: 52, borderBottom: '1px solid #e9e9eb' }}>
              <td>{row.seats.map((s) => s.pos).join(' vs ')}</td>
              <td>{row.strength}</td>
              <td>{row.hole_cards.join(' ')}</td>
              <td>{row.board.join(' ')}</td>
              <td>{row.net_won?.toFixed(1)} bb</td>
              <td>{row.timestamp}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <div style={{ height: 52 * 100 * 3 }} />
    </Box>
  );
}

function ReplayerBench() {
  window.__bench = { ready: true };
  return (
    <Box sx={{ width: 1200, height: 720 }}>
      <ReplayerV2 hand={longHand()} options={{ convert_to_bb: true }} keyboard />
    </Box>
  );
}

renderPage(mode === 'replayer' ? <ReplayerBench /> : mode === 'static' ? <StaticBench /> : <ListBench />);
