// Results for the tests: the chart reply's points of a player who wins a unit a hand.
export function risingCurve(length: number): Record<string, unknown>[] {
  return Array.from({ length }, (_, i) => ({
    hand_num: i + 1,
    won: i,
    won_ev: i,
    won_without_showdown: 0,
    won_bb: i,
    won_ev_bb: i,
    won_without_showdown_bb: 0,
    currency: 'EUR',
  }));
}
