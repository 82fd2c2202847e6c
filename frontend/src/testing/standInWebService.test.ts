// @vitest-environment node
// The development stand-in of the web service (scripts/stand-in-web-service.mjs) as the pages read
// it: every reply through the pages' own readers, the figures of one route agreeing with those of
// the others, and each sample hand's room text telling the same hand as its structured form.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startStandInWebService } from '../../scripts/stand-in-web-service.mjs';
import { readGames } from '../lib/filterTokens';
import { asImportJob } from '../lib/status';
import { sessionsFromResults, resultsAddress } from '../lib/goals/sessions';
import { readHandText } from '../lib/handReader';
import { readParsedHand } from '../lib/replay/types';
import { readResultRows } from '../ui/results/breakdown';
import { readCurve } from '../ui/results/curve';
import { readHandsPage, type HandRow } from '../ui/handList/handQuery';
import { readItems } from '../pages/feedback/feedbackApi';
import { read_seat } from '../lib/hud/model';
import { read_families, region_data } from '../ui/opponentStats/preflopMatrix';
import { sessionFigures } from '../lib/status';
import { RESULTS_ROUTE } from '../pages/track/MainApp';

const PLAYER = '11111111-1111-4111-8111-111111111111';
const NOW = Date.UTC(2026, 2, 1, 12) / 1000;
const encode = (value: unknown) => Buffer.from(JSON.stringify(value)).toString('base64url');
const token = (sub: string, exp = Math.floor(Date.now() / 1000) + 3600) => `${encode({ alg: 'HS256' })}.${encode({ sub, exp })}.c2ln`;

let service: { url: string; hands: number; sessions: Array<{ start: number }>; liveHands(): unknown[]; close(): Promise<void> };
const get = async (path: string, method = 'GET', bearer = token(PLAYER)) => {
  const response = await fetch(service.url + path, { method, headers: { authorization: `Bearer ${bearer}` } });
  return { status: response.status, body: (await response.json()) as unknown };
};
const scope = 'variant=CASH_NLHE,CASH_PLO&min_players=2&min_stack=0&table_size=3MAX,6MAX,9MAX';

beforeAll(async () => {
  // Tokens expire by the real clock; the sample hands are dated back from NOW.
  service = await startStandInWebService({ playerId: PLAYER, now: NOW });
});
afterAll(() => service.close());

describe('the stand-in web service', () => {
  it('answers only the sample player with a live token', async () => {
    for (const bearer of [token('someone else'), token(PLAYER, Math.floor(Date.now() / 1000) - 1), 'not a token']) {
      expect((await get(`/api/hand-stats/results?${scope}&site=&group_by=stake`, 'GET', bearer)).status).toBe(401);
    }
  });

  it('counts every hand once in the games, the stakes, the stacks, the sessions and the curve', async () => {
    const games = readGames((await get(`/api/stats/games?variant=CASH_NLHE&table_size=3MAX,6MAX,9MAX&user_id=1`)).body);
    expect(games.map((g) => g.site)).toEqual(['Winamax', 'PokerStars']);
    expect(games.every((g) => g.hand_count > 1000)).toBe(true);
    expect(games.reduce((sum, g) => sum + g.hand_count, 0)).toBe(service.hands);

    for (const grouping of ['stake', 'stack', 'session']) {
      const rows = readResultRows((await get(`/api/hand-stats/results?${scope}&site=&group_by=${grouping}`)).body);
      expect(rows.length, grouping).toBeGreaterThan(1);
      expect(
        rows.every((row) => row.site && row.stake && (row.hands ?? 0) > 0 && row.currency === 'EUR'),
        grouping,
      ).toBe(true);
      expect(
        rows.reduce((sum, row) => sum + (row.hands ?? 0), 0),
        grouping,
      ).toBe(service.hands);
    }
    const curve = readCurve((await get(`/api/hand-stats/chart?${scope}&site=`)).body, false);
    expect(curve.hands.length).toBe(service.hands);
    expect(curve.currency).toBe('EUR');

    // Hearth's sessions: a recent one among them, their hands adding up.
    const sessions = sessionsFromResults((await get(resultsAddress(5000))).body);
    expect(sessions.length).toBeGreaterThan(20);
    expect(sessions.reduce((sum, s) => sum + s.hands, 0)).toBe(service.hands);
    expect(Math.max(...sessions.map((s) => Number(s.id)))).toBeGreaterThan(NOW - 6 * 3600);
  });

  it("marks the session going on as live, for the footer's figure", async () => {
    const figures = sessionFigures((await get(RESULTS_ROUTE)).body, NOW);
    expect(figures?.live).toEqual({ hands: service.liveHands().length, start: service.sessions.at(-1)!.start });
    // That one alone.
    const rows = (await get(`/api/hand-stats/results?${scope}&site=&group_by=session`)).body as Array<{ live: boolean; session_start: number }>;
    expect(new Set(rows.filter((row) => row.live).map((row) => row.session_start))).toEqual(new Set([service.sessions.at(-1)!.start]));
  });

  it('lists the hands of a site and period a page at a time, each hand once', async () => {
    const games = readGames((await get(`/api/stats/games?variant=CASH_NLHE&table_size=6MAX&user_id=1`)).body);
    const rows: HandRow[] = [];
    let path = `/api/hand-stats/hands?variant=CASH_NLHE&table_size=6MAX&site=Winamax&sort=win`;
    for (;;) {
      const page = readHandsPage((await get(path)).body);
      rows.push(...page.rows);
      if (!page.next || !('offset' in page.next)) break;
      path = path.replace(/&offset=\d+$/, '') + `&offset=${page.next.offset}`;
    }
    expect(rows.length).toBe(games.find((g) => g.site === 'Winamax')?.hand_count);
    expect(new Set(rows.map((row) => row.hand_id)).size).toBe(rows.length);
    expect(rows.every((row) => row.hole_cards.length === 2 && row.timestamp && row.raw_text?.startsWith('Winamax Poker'))).toBe(true);
    const results = rows.map((row) => row.net_won ?? 0);
    expect(results).toEqual([...results].sort((a, b) => b - a));

    const lastDay = `${NOW - 86_400}-${NOW}`;
    const recent = readHandsPage((await get(`/api/hand-stats/hands?variant=CASH_NLHE&table_size=6MAX&site=&time_ranges=${lastDay}`)).body);
    expect(recent.rows.length).toBeGreaterThan(0);
  });

  it("gives each hand's structured form and the room's text of the same hand", async () => {
    // The biggest losses and wins at each room go to showdowns and all-ins: every street, side
    // pots, returned bets.
    const rows: HandRow[] = [];
    for (const query of ['site=Winamax&sort=loss', 'site=Winamax&sort=win', 'site=PokerStars&sort=loss', 'site=PokerStars&sort=win']) {
      rows.push(...readHandsPage((await get(`/api/hand-stats/hands?variant=CASH_NLHE&table_size=6MAX&${query}`)).body).rows.slice(0, 15));
    }
    expect(rows.length).toBe(60);
    for (const row of rows) {
      const parsed = readParsedHand((await get(`/api/stats/hand/parsed/${encodeURIComponent(row.hand_id)}`)).body);
      expect(parsed, row.hand_id).not.toBeNull();
      const text = (await get(`/api/hand-stats/text?id=${encodeURIComponent(row.hand_id)}`)).body as { raw_text: string };
      const read = readHandText(text.raw_text);
      const seats = (hand: typeof read) => hand.players.map((p) => [p.seat, p.name, p.initial_stack, p.is_hero]);
      expect(seats(read), row.hand_id).toEqual(seats(parsed!));
      // A text says a bet or raise of the whole stack in the words of a bet or raise.
      const kind = (type: string) => (type === 'ALL_IN' || type === 'BET' ? 'RAISE' : type);
      const played = (hand: typeof read) => hand.actions.filter((a) => a.type !== 'SHOW_CARDS').map((a) => [a.player_seat, kind(a.type), a.amount, a.street]);
      expect(played(read), `${row.hand_id}\n${text.raw_text}`).toEqual(played(parsed!));
      expect(read.streets.at(-1)?.cards, row.hand_id).toEqual(parsed!.streets.flatMap((s) => s.cards));
      expect([read.site, read.table_name, read.dealer_seat, read.stakes.bb]).toEqual([
        parsed!.site,
        parsed!.table_name,
        parsed!.dealer_seat,
        parsed!.stakes.bb,
      ]);
    }
  });

  it("answers the HUD's table of a hand-history file, and an opponent's preflop matrix", async () => {
    const { rows } = readHandsPage((await get(`/api/hand-stats/hands?variant=CASH_NLHE&table_size=6MAX&site=PokerStars`)).body);
    const texts = await Promise.all(
      rows.slice(0, 3).map(async (row) => ((await get(`/api/hand-stats/text?id=${row.hand_id}`)).body as { raw_text: string }).raw_text),
    );
    // A file's hands oldest first: its table is that of the last one.
    const response = await fetch(`${service.url}/api/stats/hud`, {
      method: 'POST',
      headers: { authorization: `Bearer ${token(PLAYER)}` },
      body: JSON.stringify({ huds: [], sizings: [], tables: [{ path: 'PokerStars/SelvaHero/table.txt', text: texts.reverse().join('\n\n') }] }),
    });
    const { tables } = (await response.json()) as { tables: Array<Record<string, unknown>> };
    expect(tables).toHaveLength(1);
    const last = readHandText(texts.at(-1));
    expect([tables[0].path, tables[0].table_name, tables[0].site]).toEqual(['PokerStars/SelvaHero/table.txt', last.table_name, 'pokerstars']);
    const seats = (tables[0].seats as unknown[]).map(read_seat);
    expect(seats.map((seat) => seat?.name).sort()).toEqual(last.players.map((p) => p.name).sort());
    expect(seats.filter((seat) => seat?.hero).map((seat) => seat?.place)).toEqual([0]);
    // The player sits at the table, as the service says by naming his seat.
    expect(tables[0].hero_seat).toBe(last.players.find((p) => p.is_hero)?.seat);
    expect(seats.every((seat) => seat!.hands > 0 && Array.isArray(seat!.stats.vpip))).toBe(true);

    const opponent = seats.find((seat) => !seat?.hero && seat!.hands > 100)!;
    const matrix = read_families(
      (
        await get(
          `/api/stats/user-hands/opponents/preflop-matrix?opponent=${encodeURIComponent(opponent.name)}&opponent_site=pokerstars&variant=CASH_NLHE&table_size=6MAX&pool=0`,
        )
      ).body,
    );
    const firstIn = region_data(matrix?.UNOPENED, '6MAX');
    expect(Object.values(firstIn).reduce((sum, row) => sum + row.total_cnt, 0)).toBeGreaterThan(10);
    expect(Object.keys(region_data(matrix?.VS_OPEN, '6MAX')).every((key) => /^(LJ|HJ|CO|BTN|SB|BB)_vs_(LJ|HJ|CO|BTN|SB|BB)$/.test(key))).toBe(true);
  });

  it('keeps marks, and lists and takes feedback', async () => {
    const { rows } = readHandsPage((await get(`/api/hand-stats/hands?variant=CASH_NLHE&table_size=6MAX&site=`)).body);
    const id = encodeURIComponent(rows[0].hand_id);
    expect((await get(`/api/hand-marks?hand_id=${id}`, 'PUT')).body).toEqual({ marked: true });
    const marked = readHandsPage((await get(`/api/hand-stats/hands?variant=CASH_NLHE&table_size=6MAX&site=&marked=1`)).body);
    expect(marked.rows.map((row) => row.hand_id)).toContain(rows[0].hand_id);
    expect((await get(`/api/hand-marks?hand_id=${id}`, 'DELETE')).body).toEqual({ marked: false });

    expect(readItems((await get('/api/feedback')).body)?.length).toBeGreaterThan(0);
  });

  it('takes uploads of hand histories as the import dialog and the program send them', async () => {
    const form = new FormData();
    form.append('files', new Blob(["PokerStars Hand #1: Hold'em\n\nPokerStars Hand #2: Hold'em\n"]), 'HH.txt');
    const response = await fetch(`${service.url}/api/user-hand-import`, { method: 'POST', headers: { authorization: `Bearer ${token(PLAYER)}` }, body: form });
    expect(await response.json()).toMatchObject({ ok: true });
    expect(asImportJob((await get('/api/user-hand-import/status')).body)).toMatchObject({ status: 'completed', parsed_hands: 2 });
  });
});
