import { act, fireEvent, render, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../lib/testing/fakeBridge';
import { OverlayPage } from './OverlayPage';

const LABEL = 'hud-00112233aabbccdd';

const seat = (place: number) => ({
  seat: `s${place}`,
  place,
  name: `Player ${place}`,
  opp: `opp-${place}`,
  hero: false,
  cards: [],
  hands: 120,
  stack_bb: 98.5,
  stats: { vpip: [24.2, 29, 120] },
});

const payload = (places: number[], hands = [{ id: '17', cards: ['Ah', 'Kd'], pot_bb: 12 }]) => ({
  table: { site: 'winamax', max_seats: 6, hud: 'default', hand: '17', hands, seats: places.map(seat) },
  layout: {},
  huds: [{ id: 'default', rows: [['name'], ['vpip']] }],
  marked: [],
  spill: 0,
});

function openOverlay(first: unknown): FakeBridge {
  const bridge = installFakeBridge(window, {
    label: LABEL,
    answers: { hud_data: { ok: first }, hud_panels: { ok: null }, hud_drag: { ok: null }, hud_move: { ok: null }, open_opponent: { ok: null } },
  });
  render(<OverlayPage label={LABEL} />);
  return bridge;
}

const dragFlags = (bridge: FakeBridge) => bridge.callsOf('hud_drag').map((call) => (call.args as { on: boolean }).on);
const panelNamed = (name: string) => [...document.querySelectorAll('.hud-panel')].find((panel) => panel.getAttribute('title') === name);

describe('the overlay page', () => {
  // A payload can take away the element under a held pointer (a player leaves, the seats shift,
  // the table's hands go); its release then lands on no panel. The press must still end: while
  // the drag flag is on, the overlay takes every click meant for the table under it.
  it.each([
    ['a seat panel whose player left', () => panelNamed('Player 2')!, payload([1, 3])],
    ['the hands box of a table that lost its hands', () => document.querySelector('.hud-hands')!, payload([1, 2, 3], [])],
  ])('ends a press on %s when the pointer is released elsewhere', async (_, pressed, next) => {
    const bridge = openOverlay(payload([1, 2, 3]));
    await waitFor(() => expect(panelNamed('Player 2')).toBeDefined());
    fireEvent.pointerDown(pressed(), { button: 0, pointerId: 1, clientX: 100, clientY: 100 });
    expect(dragFlags(bridge)).toEqual([true]);

    act(() => bridge.emit('hud', next));
    fireEvent.pointerUp(document.querySelector('.hud-window')!, { button: 0, pointerId: 1, clientX: 100, clientY: 100 });
    expect(dragFlags(bridge)).toEqual([true, false]);

    // The next press is a press of its own, and a click opens the window of its own seat.
    fireEvent.pointerDown(panelNamed('Player 3')!.querySelector('[data-stat=vpip]')!, { button: 0, pointerId: 1, clientX: 300, clientY: 80 });
    fireEvent.pointerUp(panelNamed('Player 3')!, { button: 0, pointerId: 1, clientX: 300, clientY: 80 });
    await waitFor(() => expect(bridge.callsOf('open_opponent')).toHaveLength(1));
    expect(bridge.callsOf('open_opponent')[0].args).toMatchObject({ target: { name: 'opp-3' } });
    expect(dragFlags(bridge)).toEqual([true, false, true, false]);
    expect(bridge.callsOf('hud_move')).toEqual([]);
  });
});
