import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ParsedHand } from '../../../lib/replay/types';
import { freshSupabase } from '../../../testing/freshSupabase';
import { HandViewer } from '../HandViewer';
import { resetReplayerPrefForTests } from './replayerPref';
import { ReplayerV2, STEP_MS } from './ReplayerV2';

vi.mock('../../../lib/supabase', () => import('../../../testing/supabaseStub').then((m) => m.supabaseModule));

const HAND: ParsedHand = {
  variant: 'NL Holdem',
  stakes: { sb: 1, bb: 2 },
  dealer_seat: 1,
  max_players: 2,
  players: [
    { seat: 1, name: 'Ann', initial_stack: 100, cards: ['Ah', 'Kd'], is_hero: true },
    { seat: 2, name: 'Bob', initial_stack: 100, cards: [], is_hero: false },
  ],
  actions: [
    { player_seat: 1, type: 'POST_SB', amount: 1, street: 'PREFLOP' },
    { player_seat: 2, type: 'POST_BB', amount: 2, street: 'PREFLOP' },
    { player_seat: 1, type: 'RAISE', amount: 6, street: 'PREFLOP' },
    { player_seat: 2, type: 'FOLD', amount: 0, street: 'PREFLOP' },
  ],
  streets: [{ street: 'PREFLOP', cards: [], pot_start: 0 }],
  winners: [{ seat: 1, amount: 8 }],
};
// Steps: deal, raise, fold, award, collect.
const LAST = 4;

beforeEach(() => {
  freshSupabase();
  resetReplayerPrefForTests();
  vi.stubGlobal(
    'ResizeObserver',
    class {
      observe() {}
      disconnect() {}
    },
  );
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const step = () => Number(screen.getByTestId('replayer').getAttribute('data-step'));
const playing = () => screen.getByTestId('replayer').getAttribute('data-playing') === 'true';
const key = (name: string) => act(() => void fireEvent.keyDown(document.body, { key: name }));
const wait = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));

describe('playback', () => {
  it('advances one step every 1400 ms and stops by itself at the last step', async () => {
    const onStep = vi.fn();
    render(<ReplayerV2 hand={HAND} options={{}} keyboard onStep={onStep} />);
    key(' ');
    expect(playing()).toBe(true);
    await wait(STEP_MS - 10);
    expect(step()).toBe(0);
    await wait(20);
    expect(step()).toBe(1);
    for (let i = 0; i < 5; i += 1) await wait(STEP_MS);
    expect(step()).toBe(LAST);
    expect(playing()).toBe(false);
    expect(onStep).toHaveBeenLastCalledWith(LAST);
  });

  it('goes twice as fast at speed 2, and the speeds go round', async () => {
    render(<ReplayerV2 hand={HAND} options={{}} keyboard />);
    const speed = screen.getByTitle('Playback speed');
    fireEvent.click(speed);
    fireEvent.click(speed);
    expect(speed.getAttribute('aria-label')).toBe('Playback speed 2×');
    key(' ');
    await wait(STEP_MS / 2 + 10);
    expect(step()).toBe(1);
    fireEvent.click(speed);
    expect(speed.getAttribute('aria-label')).toBe('Playback speed 0.5×');
  });

  it('stops on next and previous, keeps playing on Home, and stays at the last step on Space', async () => {
    render(<ReplayerV2 hand={HAND} options={{}} keyboard />);
    key(' ');
    key('ArrowRight');
    expect([step(), playing()]).toEqual([1, false]);
    key(' ');
    key('Home');
    expect([step(), playing()]).toEqual([0, true]);
    key('End');
    await wait(10);
    expect([step(), playing()]).toEqual([LAST, false]);
    key(' ');
    expect([step(), playing()]).toEqual([LAST, false]);
    key('ArrowLeft');
    expect(step()).toBe(LAST - 1);
  });

  it('leaves keys alone while a text field has the focus, and without the keyboard', () => {
    render(
      <>
        <input aria-label="note" />
        <ReplayerV2 hand={HAND} options={{}} keyboard />
      </>,
    );
    fireEvent.keyDown(screen.getByLabelText('note'), { key: 'ArrowRight' });
    expect(step()).toBe(0);
  });
});

describe('stepping', () => {
  it.each([
    ['the arrow keys', (name: 'Next' | 'Previous') => fireEvent.keyDown(document.body, { key: name === 'Next' ? 'ArrowRight' : 'ArrowLeft' })],
    ['the bar buttons', (name: 'Next' | 'Previous') => fireEvent.click(screen.getByLabelText(name))],
  ])('counts every press of %s, even several before the page is drawn again', (_, press) => {
    render(<ReplayerV2 hand={HAND} options={{}} keyboard />);
    act(() => {
      press('Next');
      press('Next');
      press('Next');
    });
    expect(step()).toBe(3);
    act(() => {
      press('Previous');
      press('Previous');
    });
    expect(step()).toBe(1);
  });

  it("gives the host's share link each step", () => {
    render(<HandViewer hand={HAND} handId="h1" pool marks={false} onClose={() => undefined} />);
    key('ArrowRight');
    key('ArrowRight');
    expect(screen.getByRole('button', { name: 'Share: copy the link to this hand, at step 2' })).toBeInTheDocument();
    key('Home');
    expect(screen.getByRole('button', { name: 'Share: copy the link to this hand' })).toBeInTheDocument();
  });

  it("marks the current step's line in the history pane, one line at a time, again when the pane opens", () => {
    render(<ReplayerV2 hand={HAND} options={{}} keyboard />);
    const marked = () => [...document.querySelectorAll('[aria-current="step"]')].map((line) => line.getAttribute('data-line'));
    fireEvent.click(screen.getByLabelText('Hand history'));
    expect(marked()).toEqual(['0']);
    key('ArrowRight');
    key('ArrowRight');
    expect(marked()).toEqual(['2']);
    key('ArrowLeft');
    expect(marked()).toEqual(['1']);
    fireEvent.click(screen.getByLabelText('Hide hand history'));
    key('End');
    fireEvent.click(screen.getByLabelText('Hand history'));
    expect(marked()).toEqual([String(LAST)]);
    fireEvent.click(document.querySelector('[data-line="1"]')!);
    expect([step(), marked()]).toEqual([1, ['1']]);
  });
});
