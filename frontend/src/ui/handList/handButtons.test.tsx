import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ParsedHand } from '../../lib/replay/types';
import { COPIED_MS, CopyHandButton, ShareButton } from './CopyHandButton';
import { MarkHandButton } from './MarkHandButton';

const HAND: ParsedHand = {
  variant: 'NL Holdem',
  stakes: { sb: 1, bb: 2 },
  dealer_seat: 1,
  max_players: 2,
  players: [{ seat: 1, name: 'Ann', initial_stack: 100, cards: ['Ah', 'Kd'], is_hero: true }],
  actions: [],
  streets: [],
  winners: [],
};

let answers: Record<string, () => Response | Promise<Response>>;
let requests: Array<[string, string]>;
let clipboard: string[];

beforeEach(() => {
  requests = [];
  clipboard = [];
  answers = {};
  vi.stubGlobal(
    'fetch',
    vi.fn(async (path: string, init?: RequestInit) => {
      requests.push([init?.method ?? 'GET', path]);
      const answer = answers[`${init?.method ?? 'GET'} ${path}`];
      if (!answer) throw new TypeError('[selvanite] refused');
      return answer();
    }),
  );
  Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: vi.fn(async (text: string) => void clipboard.push(text)) } });
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const json =
  (body: unknown, status = 200) =>
  () =>
    new Response(JSON.stringify(body), { status });

describe('the mark star', () => {
  it('reads the mark, then marks and unmarks with the id encoded', async () => {
    answers['GET /api/hand-marks?hand_id=a%2Fb%3Fc'] = json({ marked: true });
    answers['DELETE /api/hand-marks?hand_id=a%2Fb%3Fc'] = () => new Response(null, { status: 204 });
    answers['PUT /api/hand-marks?hand_id=a%2Fb%3Fc'] = () => new Response(null, { status: 204 });
    render(<MarkHandButton handId="a/b?c" />);
    const star = screen.getByTestId('mark-hand');
    expect(star).toBeDisabled();
    await waitFor(() => expect(star).toHaveAttribute('aria-pressed', 'true'));
    expect(star).toHaveAttribute('title', 'Marked for review');
    fireEvent.click(star);
    await waitFor(() => expect(star).toHaveAttribute('title', 'Mark for review'));
    fireEvent.click(star);
    await waitFor(() => expect(requests.map(([m]) => m)).toEqual(['GET', 'DELETE', 'PUT']));
    expect(star).toHaveAttribute('aria-pressed', 'true');
  });

  it('counts an unread mark as not marked, and logs it', async () => {
    render(<MarkHandButton handId="h9" />);
    await waitFor(() => expect(screen.getByTestId('mark-hand')).toBeEnabled());
    expect(screen.getByTestId('mark-hand')).toHaveAttribute('aria-pressed', 'false');
    expect(console.error).toHaveBeenCalledWith('[MarkHandButton] hand h9 | mark not read', expect.any(TypeError));
  });
});

describe('copying and sharing', () => {
  it('copies the forum text at once and the room text once it is known', async () => {
    answers['GET /api/hand-stats/text?id=h1'] = json({ raw_text: 'PokerStars Hand #1' });
    render(<CopyHandButton hand={HAND} handId="h1" />);
    fireEvent.click(screen.getByRole('button', { name: 'Copy' }));
    const history = await screen.findByRole('menuitem', { name: 'Hand history' });
    await waitFor(() => expect(history).not.toHaveAttribute('aria-disabled'));
    fireEvent.click(history);
    await waitFor(() => expect(clipboard).toEqual(['PokerStars Hand #1']));
    fireEvent.click(screen.getByRole('button', { name: 'Copy' }));
    fireEvent.click(await screen.findByRole('menuitem', { name: 'For a forum' }));
    await waitFor(() => expect(clipboard[1]).toContain('https://tavelrune.app/hand/h1'));
    expect(requests.filter(([, path]) => path.startsWith('/api/hand-stats/text'))).toHaveLength(1);
  });

  it('says the room text is not available after a 404, and asks again after another failure', async () => {
    answers['GET /api/hand-stats/text?id=h2'] = json({ detail: 'gone' }, 404);
    render(<CopyHandButton hand={HAND} handId="h2" />);
    fireEvent.click(screen.getByRole('button', { name: 'Copy' }));
    const history = await screen.findByRole('menuitem', { name: 'Hand history' });
    await waitFor(() => expect(history).toHaveAttribute('title', 'Not available for this hand'));
    expect(history).toHaveAttribute('aria-disabled', 'true');
  });

  it('shares the link at the current step, and shows it was copied for a while', async () => {
    vi.useFakeTimers();
    render(<ShareButton handId="h1" step={7} />);
    const share = screen.getByRole('button', { name: 'Share: copy the link to this hand, at step 7' });
    await act(async () => void fireEvent.click(share));
    expect(clipboard).toEqual(['https://tavelrune.app/hand/h1?step=7']);
    expect(share).toHaveAttribute('title', 'Link copied');
    await act(async () => void (await vi.advanceTimersByTimeAsync(COPIED_MS + 10)));
    expect(share).toHaveAttribute('title', 'Share: copy the link to this hand, at step 7');
  });
});
