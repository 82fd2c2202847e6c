// Card faces: a row of a hand's cards (the overlay) and single faces, up or down (the line builder).
import type { CSSProperties } from 'react';
import './hud.css';

const SUITS: Record<string, { glyph: string; from: string; to: string }> = {
  s: { glyph: '♠', from: '#475569', to: '#1e293b' },
  h: { glyph: '♥', from: '#ef4444', to: '#c81e1e' },
  d: { glyph: '♦', from: '#3b82f6', to: '#1d4ed8' },
  c: { glyph: '♣', from: '#22a83c', to: '#15803d' },
};

const BACK = 'repeating-linear-gradient(45deg,#26262b,#26262b 3px,#1c1c20 3px,#1c1c20 6px)';

/** Card codes from a list or from a text cut into pieces of two characters. */
export function card_codes(cards: unknown): string[] {
  if (Array.isArray(cards)) return cards.filter((c): c is string => typeof c === 'string' && c !== '');
  if (typeof cards !== 'string') return [];
  const codes: string[] = [];
  for (let i = 0; i < cards.length; i += 2) codes.push(cards.slice(i, i + 2));
  return codes;
}

export function CardFace({ code, width, down = false }: { code?: string; width: number; down?: boolean }) {
  const w = width;
  const a = Math.max(1, Math.round(0.04 * w));
  const b = Math.max(3, Math.round(0.1 * w));
  const faceDown = down || !code;
  const suit = faceDown ? undefined : code.slice(-1);
  const colours = SUITS[suit ?? 's'] ?? SUITS.s;
  const style: CSSProperties = {
    width: w,
    height: Math.round(1.4 * w),
    borderRadius: Math.max(3, Math.round(0.1 * w)),
    boxShadow: `inset 0 1px 0 rgba(255,255,255,0.07), 0 ${a}px ${b}px rgba(0,0,0,0.2)`,
    background: faceDown ? BACK : `linear-gradient(${colours.from}, ${colours.to})`,
  };
  if (faceDown) return <span className="hud-card hud-card-down" style={style} />;
  return (
    <span className="hud-card" style={style}>
      <span style={{ top: Math.round(0.12 * w), height: Math.round(0.7 * w), fontSize: Math.round(0.7 * w) }}>{code.slice(0, -1).toUpperCase()}</span>
      <span className="hud-card-suit" style={{ top: Math.round(0.8 * w), height: Math.round(0.4 * w), fontSize: Math.round(0.4 * w) }}>
        {SUITS[suit!]?.glyph ?? ''}
      </span>
    </span>
  );
}

export function CardRow({ cards }: { cards: unknown }) {
  const codes = card_codes(cards);
  if (codes.length === 0) return <span className="hud-card-none">—</span>;
  return (
    <span className="hud-card-row">
      {codes.map((code, i) => (
        <CardFace key={`${code}-${i}`} code={code} width={22} />
      ))}
    </span>
  );
}
