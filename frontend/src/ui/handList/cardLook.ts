// How cards look: a vertical gradient and a symbol per suit.
export const SUITS: Record<string, { symbol: string; from: string; to: string; name: string }> = {
  s: { symbol: '♠', from: '#475569', to: '#1e293b', name: 'spades' },
  h: { symbol: '♥', from: '#ef4444', to: '#c81e1e', name: 'hearts' },
  d: { symbol: '♦', from: '#3b82f6', to: '#1d4ed8', name: 'diamonds' },
  c: { symbol: '♣', from: '#22a83c', to: '#15803d', name: 'clubs' },
};

export const suitOf = (card: string) => SUITS[card[1] ?? ''] ?? SUITS.s;
export const suitGradient = (card: string) => {
  const suit = suitOf(card);
  return `linear-gradient(180deg, ${suit.from}, ${suit.to})`;
};
