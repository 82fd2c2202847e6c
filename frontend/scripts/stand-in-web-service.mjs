// A development stand-in for the web service, on 127.0.0.1, over the sample player's hands
// (sample-player.mjs): the routes the pages reach through the program's proxy (results, curve,
// hands, hand texts, marks, games, feedback, the HUD editor's lines and preview) and those the
// program calls itself (hand-history uploads, hand marks, the HUD's tables). Answers only requests
// that carry a session token of the sign-in stand-in's player (a bearer token whose subject is that
// player and which has not expired; its signature is not checked).
//
//   const service = await startStandInWebService({ playerId, port: 0 });
//   service.url; await service.close();
import { createServer } from 'node:http';
import { handRow, parsedHand, preflopOf, resultsOf, ROOMS, roomText, samplePlayer, stackBucketOf } from './sample-player.mjs';

const PAGE = 100;
const TOURNAMENT = /^(MTT|SNG|SPIN)/;

const json = (status, body) => ({ status, body: JSON.stringify(body) });
const cents = (amount) => Math.round(amount * 100) / 100;
const list = (text) => (text ?? '').split(',').filter((part) => part !== '');

/** The subject of a bearer token that has not expired, or null. */
function tokenSubject(header, now) {
  const token = (header ?? '').replace(/^Bearer /, '');
  try {
    const claims = JSON.parse(Buffer.from(token.split('.')[1] ?? '', 'base64url').toString('utf8'));
    return typeof claims.sub === 'string' && typeof claims.exp === 'number' && claims.exp > now ? claims.sub : null;
  } catch {
    return null;
  }
}

/** The hands a query keeps: variant, table size, sites, time ranges, stakes, stacks, marks. */
function inScope(hands, query, marks) {
  const variant = query.get('variant') ?? '';
  if (variant !== '' && (list(variant).every((v) => TOURNAMENT.test(v)) || !list(variant).some((v) => v.includes('NLHE')))) return [];
  const sizes = list(query.get('table_size')).map((size) => size.toUpperCase());
  if (sizes.length > 0 && !sizes.includes('6MAX')) return [];
  const sites = list(query.get('site'));
  const ranges = list(query.get('time_ranges')).map((range) => range.split('-').map(Number));
  const levels = list(query.get('bb_levels')).map(Number);
  const buckets = list(query.get('stack_buckets'));
  const games = list(query.get('game_types'));
  const opponent = query.get('opponent');
  const marked = query.get('marked') === '1';
  return hands.filter(
    (hand) =>
      (sites.length === 0 || sites.includes(hand.site)) &&
      (ranges.length === 0 || ranges.some(([from, to]) => hand.time >= from && hand.time <= to)) &&
      (levels.length === 0 || levels.some((level) => Math.abs(level - hand.stake.bb) < 1e-9)) &&
      (buckets.length === 0 || buckets.includes(hand.stack.bucket)) &&
      (games.length === 0 || games.includes('No Ante')) &&
      (!opponent || hand.played.players.some((p) => p.name === opponent && !p.hero)) &&
      (!marked || marks.has(hand.hand_id)),
  );
}

/**
 * Results rows: per site and stake, per stack class, or per session and stake; the rows of the
 * session that starts at `liveStart` are live, as the service marks a session still being played.
 */
function resultRows(hands, groupBy, sessionCount, liveStart) {
  const groups = new Map();
  for (const hand of hands) {
    const stake = groupBy === 'stack' ? hand.stack.label : hand.stake.name;
    const key = `${groupBy === 'session' ? hand.session : ''}|${hand.site}|${stake}`;
    let group = groups.get(key);
    if (!group) {
      group = { site: hand.site, stake, hands: [], session: hand.session };
      groups.set(key, group);
    }
    group.hands.push(hand);
  }
  let rows = [...groups.values()].map((group) => {
    const n = group.hands.length;
    const sum = (f) => cents(group.hands.reduce((total, hand) => total + f(hand), 0));
    const row = {
      site: group.site,
      stake: group.stake,
      game: 'No Ante',
      game_type: `${group.site} ${group.stake} No Ante`,
      hands: n,
      vpip: Math.round((1000 * group.hands.filter((hand) => hand.preflop.vpip).length) / n) / 10,
      pfr: Math.round((1000 * group.hands.filter((hand) => hand.preflop.pfr).length) / n) / 10,
      won: sum((hand) => hand.net),
      won_bb: sum((hand) => hand.net_bb),
      won_ev: sum((hand) => hand.results.won_ev),
      won_ev_bb: sum((hand) => hand.results.won_ev / hand.stake.bb),
      currency: 'EUR',
    };
    if (groupBy === 'session') {
      row.session_start = group.session;
      row.session_end = Math.max(...group.hands.map((hand) => hand.time));
      row.live = group.session === liveStart;
    }
    return row;
  });
  if (groupBy === 'session') {
    rows.sort((a, b) => b.session_start - a.session_start);
    if (sessionCount > 0) {
      const kept = new Set([...new Set(rows.map((row) => row.session_start))].slice(0, sessionCount));
      rows = rows.filter((row) => kept.has(row.session_start));
    }
  }
  return rows;
}

/** The curve: the running totals after each hand, in money and in big blinds. */
function curve(hands) {
  const totals = { won: 0, won_ev: 0, won_without_showdown: 0, won_bb: 0, won_ev_bb: 0, won_without_showdown_bb: 0 };
  return hands.map((hand, i) => {
    const r = hand.results;
    totals.won += r.won;
    totals.won_ev += r.won_ev;
    totals.won_without_showdown += r.won_without_showdown;
    totals.won_bb += r.won / hand.stake.bb;
    totals.won_ev_bb += r.won_ev / hand.stake.bb;
    totals.won_without_showdown_bb += r.won_without_showdown / hand.stake.bb;
    return { hand_num: i + 1, ...Object.fromEntries(Object.entries(totals).map(([k, v]) => [k, cents(v)])), currency: 'EUR' };
  });
}

const SORTS = {
  recent: (a, b) => b.time - a.time,
  oldest: (a, b) => a.time - b.time,
  loss: (a, b) => a.net_bb - b.net_bb || b.time - a.time,
  win: (a, b) => b.net_bb - a.net_bb || b.time - a.time,
};

// The HUD editor's statistics: the tree of preflop lines it offers, and a sample opponent.
const HUD_NODES = {
  '': { R: 1, C: 1, F: 1 },
  R: { R: 1, C: 1, F: 1 },
  RC: { R: 1 },
  'RC-': { X: 1, B: 1 },
  'RC-X': { X: 1, B: 1 },
  'RC-XB': { F: 1, C: 1, R: 1 },
};
const HUD_STATS = ['hands', 'vpip', 'pfr', 'threeb_pct', 'cbet_pct', 'af', 'wtsd'];
// The player pool's usual figures, as shares.
const REFERENCE = { vpip: 0.25, pfr: 0.19, threeb_pct: 0.07, cbet_pct: 0.55, wtsd: 0.3 };

/** A player's figures over the hands they played: [value, count, chances] per statistic, the value in per cent. */
function playerStats(hands, name) {
  const counts = { vpip: 0, pfr: 0, threeBets: 0, threeBetChances: 0, flops: 0, showdowns: 0, cbets: 0, cbetChances: 0, aggressive: 0, calls: 0 };
  for (const hand of hands) {
    const { played } = hand;
    const player = played.players.find((p) => p.name === name);
    const preflop = played.actions.filter((a) => a.street === 'PREFLOP' && a.type !== 'POST_SB' && a.type !== 'POST_BB');
    const own = preflop.filter((a) => a.seat === player.seat);
    if (own.some((a) => a.type === 'CALL' || a.type === 'RAISE' || a.type === 'ALL_IN')) counts.vpip += 1;
    if (own.some((a) => a.type === 'RAISE' || a.type === 'ALL_IN')) counts.pfr += 1;
    // A three-bet: the second raise of the hand, when the player acted after the first one.
    const raises = preflop.filter((a) => a.type === 'RAISE' || a.type === 'ALL_IN');
    const first = raises[0] ? preflop.indexOf(raises[0]) : -1;
    if (first >= 0 && raises[0].seat !== player.seat && preflop.slice(first + 1).some((a) => a.seat === player.seat)) {
      counts.threeBetChances += 1;
      if (raises[1]?.seat === player.seat) counts.threeBets += 1;
    }
    const lastRaiser = raises.at(-1)?.seat;
    const postflop = played.actions.filter((a) => a.street !== 'PREFLOP' && a.seat === player.seat);
    if (played.board.length > 0 && !own.some((a) => a.type === 'FOLD')) {
      counts.flops += 1;
      if (played.showdown && !player.folded) counts.showdowns += 1;
      if (lastRaiser === player.seat) {
        counts.cbetChances += 1;
        if (postflop.find((a) => a.street === 'FLOP')?.type === 'BET') counts.cbets += 1;
      }
    }
    counts.aggressive += postflop.filter((a) => a.type === 'BET' || a.type === 'RAISE' || a.type === 'ALL_IN').length;
    counts.calls += postflop.filter((a) => a.type === 'CALL').length;
  }
  const n = hands.length;
  const share = (k, of) => [of > 0 ? Math.round((1000 * k) / of) / 10 : null, k, of];
  return {
    hands: n,
    stats: {
      vpip: share(counts.vpip, n),
      pfr: share(counts.pfr, n),
      threeb_pct: share(counts.threeBets, counts.threeBetChances),
      cbet_pct: share(counts.cbets, counts.cbetChances),
      af: [counts.calls > 0 ? Math.round((10 * counts.aggressive) / counts.calls) / 10 : null, counts.aggressive, counts.calls],
      wtsd: share(counts.showdowns, counts.flops),
    },
  };
}

// The six-handed grid's seat names, where the first seat to act is "LJ".
const GRID_NAME = { UTG: 'LJ' };
const gridName = (position) => GRID_NAME[position] ?? position;

/**
 * A player's choices before the flop, by spot (the opponent window's matrix): first in (UNOPENED,
 * by their seat), against an open (VS_OPEN), their open against a three-bet (VS_3BET) and their
 * three-bet against a four-bet (VS_4BET), each by their seat and the raiser's ("BTN_vs_CO").
 */
function preflopFamilies(hands, name) {
  const families = { UNOPENED: new Map(), VS_OPEN: new Map(), VS_3BET: new Map(), VS_4BET: new Map() };
  const count = (family, matchup, action) => {
    const row = families[family].get(matchup) ?? { matchup, fold_cnt: 0, call_cnt: 0, raise_cnt: 0, total_cnt: 0 };
    row[`${action}_cnt`] += 1;
    row.total_cnt += 1;
    families[family].set(matchup, row);
  };
  for (const hand of hands) {
    const players = new Map(hand.played.players.map((p) => [p.seat, p]));
    const player = hand.played.players.find((p) => p.name === name);
    const raisers = [];
    let limped = false;
    for (const a of hand.played.actions) {
      if (a.street !== 'PREFLOP' || a.type === 'POST_SB' || a.type === 'POST_BB' || a.type === 'CHECK') continue;
      const action = a.type === 'FOLD' ? 'fold' : a.type === 'CALL' ? 'call' : 'raise';
      if (a.seat === player.seat) {
        const mine = gridName(player.position);
        const last = raisers.at(-1);
        const by = last ? `${mine}_vs_${gridName(players.get(last).position)}` : null;
        if (raisers.length === 0 && !limped) count('UNOPENED', mine, action);
        else if (raisers.length === 1 && last !== player.seat) count('VS_OPEN', by, action);
        else if (raisers.length === 2 && raisers[0] === player.seat) count('VS_3BET', by, action);
        else if (raisers.length === 3 && raisers[1] === player.seat) count('VS_4BET', by, action);
      }
      if (action === 'raise') raisers.push(a.seat);
      else if (action === 'call' && raisers.length === 0) limped = true;
    }
  }
  return Object.fromEntries(Object.entries(families).map(([family, rows]) => [family, [...rows.values()]]));
}

/**
 * Starts the service; `playerId` is the sign-in stand-in's id of the sample player, `now` the
 * moment the sample hands are dated back from (UNIX seconds).
 * @param {{ playerId: string | null, port?: number, host?: string, now?: number }} options
 */
export async function startStandInWebService({ playerId, port = 0, host = '127.0.0.1', now = Math.floor(Date.now() / 1000) } = {}) {
  const player = samplePlayer({ now });
  const hands = [];
  const byId = new Map();
  const byRoomId = new Map();
  const stats = new Map(); // by player name: their figures, until the next hand
  const add = (hand) => {
    // What every request reads again, worked out once.
    Object.assign(hand, { results: resultsOf(hand), preflop: preflopOf(hand), stack: stackBucketOf(hand) });
    hands.push(hand);
    byId.set(hand.hand_id, hand);
    byRoomId.set(hand.id, hand);
    for (const p of hand.played.players) stats.delete(p.name);
  };
  player.hands.forEach(add);
  const statsOf = (name) => {
    if (!stats.has(name))
      stats.set(
        name,
        playerStats(
          hands.filter((hand) => hand.played.players.some((p) => p.name === name)),
          name,
        ),
      );
    return stats.get(name);
  };

  // The HUD's table for a hand-history file: its last hand's players, each with their figures.
  const hudTable = (path, text) => {
    const ids = [...text.matchAll(/^(?:PokerStars Hand #(\d+):|Winamax Poker - .*HandId: #([\d-]+))/gm)].map((m) => m[1] ?? m[2]);
    const last = byRoomId.get(ids.at(-1));
    if (!last) return null;
    const atTable = hands
      .filter((hand) => hand.table === last.table && hand.site === last.site)
      .slice(-5)
      .reverse();
    const hero = last.played.players.find((p) => p.hero);
    return {
      path,
      table_name: last.table,
      site: last.site.toLowerCase(),
      max_seats: 6,
      hud: 'default',
      variant: 'CASH_NLHE',
      reference: REFERENCE,
      // The player sits at the table: the service names his seat.
      hero_seat: hero.seat,
      hand: last.id,
      hands: atTable.map((hand) => ({ id: hand.id, cards: hand.played.players.find((p) => p.hero).cards, pot_bb: cents(hand.played.total / hand.stake.bb) })),
      seats: last.played.players.map((p) => ({
        place: (p.seat - hero.seat + 6) % 6,
        seat: String(p.seat),
        name: p.name,
        ...(p.hero ? {} : { opp: p.name }),
        hero: p.hero,
        pos: p.position,
        cards: p.hero ? p.cards : [],
        ...statsOf(p.name),
        stack_bb: cents(p.left / last.stake.bb),
        sides: {},
      })),
    };
  };
  const marks = new Set(hands.filter((_, i) => i % 97 === 5).map((hand) => hand.hand_id));
  const feedback = [
    {
      id: 'fb-2',
      createdAt: new Date((now - 3 * 86_400) * 1000).toISOString(),
      status: 'planned',
      body: 'Could the HUD show the three-bet against steals as well?',
      media: [],
      reply: 'Good idea: it is on the list for the next release.',
    },
    {
      id: 'fb-1',
      createdAt: new Date((now - 12 * 86_400) * 1000).toISOString(),
      status: 'done',
      body: 'The tables page forgets my grid when I restart.',
      media: [],
      reply: 'Fixed in 0.1.3, thanks!',
    },
  ];
  const media = new Map();
  const imports = { status: 'completed', total_hands: 0, parsed_hands: 0, hands_expected: 0 };

  const regulars = new Map(ROOMS.map((room) => [room.site, room.regulars[0]]));
  const answer = (method, url, body) => {
    const path = url.pathname;
    const query = url.searchParams;
    if (method === 'GET' && path === '/api/stats/games') {
      const kept = inScope(hands, query, marks);
      return json(200, { games: ROOMS.map((room) => ({ site: room.site, hand_count: kept.filter((hand) => hand.site === room.site).length })) });
    }
    if (method === 'GET' && path === '/api/hand-stats/results') {
      const groupBy = query.get('group_by') ?? 'stake';
      const liveStart = player.sessions[player.sessions.length - 1].start;
      return json(200, resultRows(inScope(hands, query, marks), groupBy, Number(query.get('sessions') ?? 0), liveStart));
    }
    if (method === 'GET' && path === '/api/hand-stats/chart') return json(200, curve(inScope(hands, query, marks)));
    if (method === 'GET' && path === '/api/hand-stats/hands') {
      const sorted = [...inScope(hands, query, marks)].sort(SORTS[query.get('sort') ?? 'recent'] ?? SORTS.recent);
      const offset = Math.max(0, Number(query.get('offset') ?? 0) || 0);
      const page = sorted.slice(offset, offset + PAGE);
      const more = offset + PAGE < sorted.length;
      return json(200, { hands: page.map((hand) => handRow(hand, marks.has(hand.hand_id))), has_more: more, ...(more ? { next_offset: offset + PAGE } : {}) });
    }
    if (method === 'GET' && path === '/api/hand-stats/text') {
      const hand = byId.get(query.get('id') ?? '');
      return hand ? json(200, { raw_text: roomText(hand) }) : json(404, { detail: 'Hand not found' });
    }
    if (method === 'GET' && path.startsWith('/api/stats/hand/parsed/')) {
      const hand = byId.get(decodeURIComponent(path.slice('/api/stats/hand/parsed/'.length)));
      return hand ? json(200, parsedHand(hand)) : json(404, { detail: 'Hand not found' });
    }
    if (path === '/api/hand-marks' && query.has('hand_id')) {
      const id = query.get('hand_id');
      if (!byId.has(id)) return json(404, { detail: 'Hand not found' });
      if (method === 'PUT') marks.add(id);
      if (method === 'DELETE') marks.delete(id);
      return json(200, { marked: marks.has(id) });
    }
    // A mark from the program's hotkey: accepted, as the service takes it, whatever hand it names.
    if (method === 'POST' && path === '/api/hand-marks') return json(200, { ok: true });
    if (method === 'GET' && path === '/api/feedback') return json(200, { items: feedback });
    if (method === 'POST' && path === '/api/feedback') {
      const sent = JSON.parse(body.toString('utf8') || '{}');
      const images = Array.isArray(sent.images) ? sent.images.filter((image) => typeof image === 'string') : [];
      const item = {
        id: `fb-${feedback.length + 1}`,
        createdAt: new Date().toISOString(),
        status: 'new',
        body: String(sent.text ?? ''),
        media: images.map((image, i) => {
          const id = `m-${feedback.length + 1}-${i}`;
          media.set(id, image);
          return id;
        }),
        reply: '',
      };
      feedback.unshift(item);
      return json(200, item);
    }
    if (method === 'GET' && path === '/api/feedback/media') {
      const data = media.get(query.get('id') ?? '');
      return data ? json(200, { data }) : json(404, { detail: 'Screenshot not found' });
    }
    if (method === 'GET' && path === '/api/stats/hud/nodes') return json(200, { nodes: HUD_NODES, stats: HUD_STATS });
    if (method === 'GET' && path === '/api/stats/hud/preview') {
      const name = regulars.get('Winamax');
      return json(200, { opponent: { name, opp: name, site: 'winamax', ...statsOf(name) }, reference: REFERENCE });
    }
    if (method === 'GET' && path === '/api/stats/user-hands/opponents/preflop-matrix') {
      const name = query.get('opponent') ?? '';
      const against = hands.filter((hand) => hand.played.players.some((p) => p.name === name && !p.hero));
      return against.length > 0 ? json(200, { families: preflopFamilies(against, name) }) : json(404, { detail: 'No hands against this player' });
    }
    if (method === 'GET' && path === '/api/stats/hud/scale') {
      const ref = Number(query.get('ref'));
      return json(200, Number.isFinite(ref) ? { blue: Math.max(0, ref - 0.08), red: Math.min(1, ref + 0.08) } : {});
    }
    if (method === 'POST' && path === '/api/stats/hud') {
      const asked = JSON.parse(body.toString('utf8'));
      const tables = (Array.isArray(asked.tables) ? asked.tables : []).map((table) => hudTable(String(table.path), String(table.text))).filter(Boolean);
      return json(200, { tables });
    }
    if (method === 'POST' && path === '/api/user-hand-import') {
      // An upload of hand-history files (the program's sync, a chunk of the import dialog): taken, as
      // many hands as the texts begin.
      const count = (body.toString('latin1').match(/(PokerStars Hand #|Winamax Poker - )/g) ?? []).length;
      Object.assign(imports, {
        status: 'completed',
        total_hands: imports.total_hands + count,
        parsed_hands: imports.parsed_hands + count,
        hands_expected: imports.hands_expected + count,
      });
      return json(200, { ok: true, status: 'completed', hands: count });
    }
    if (method === 'GET' && path === '/api/user-hand-import/status') return json(200, imports);
    if (method === 'DELETE' && path === '/api/user-hand-import/status') return json(200, {});
    return json(404, { detail: 'Not Found' });
  };

  const server = createServer((request, response) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => {
      const url = new URL(request.url ?? '/', 'http://stand-in');
      let reply;
      if (tokenSubject(request.headers.authorization, Math.floor(Date.now() / 1000)) !== playerId) reply = json(401, { detail: 'Not authenticated' });
      else {
        try {
          reply = answer(request.method ?? 'GET', url, Buffer.concat(chunks));
        } catch (error) {
          reply = json(500, { detail: String(error) });
        }
      }
      response.writeHead(reply.status, { 'content-type': 'application/json' });
      response.end(reply.body);
    });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, resolve);
  });
  const address = server.address();
  return {
    url: `http://${host}:${address.port}`,
    hands: hands.length,
    sessions: player.sessions,
    live: { site: player.live.site, stake: player.live.stake, tables: player.live.tables },
    /** The hands of the session still going, oldest first. */
    liveHands: () => hands.filter((hand) => hand.session === player.sessions[player.sessions.length - 1].start),
    /** Plays the live tables on up to `until` (UNIX seconds): their new hands, now served too. */
    playOn: (until) => {
      const played = player.live.playUntil(until);
      played.forEach(add);
      return played;
    },
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
