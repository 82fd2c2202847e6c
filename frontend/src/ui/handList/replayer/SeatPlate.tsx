// One seat: cards above a plate with the name, position and a label, a badge at its left, the
// dealer button, and the strip of the seat's actions below.
import { memo, type ReactNode } from 'react';
import type { LogToken } from '../../../lib/replay/actionLog';
import { platePosition } from '../../../lib/replay/positions';
import type { SeatView } from '../../../lib/replay/tableState';
import { TypeBadge } from '../TypeBadge';
import { PlayingCard } from './PlayingCard';
import { seatLabel } from './seatLabel';
import './seatPlate.css';

export type BadgeDrawer = (size: number) => ReactNode;

export interface SeatPlateProps {
  view: SeatView;
  amount: (valueBB: number) => string;
  narrow: boolean;
  badge?: BadgeDrawer;
  alias?: string;
  strip: LogToken[] | null;
}

function SeatPlateView({ view, amount, narrow, badge, alias, strip }: SeatPlateProps) {
  const hasBadge = true;
  const width = narrow ? (hasBadge ? 119 : 105) : hasBadge ? 125 : 113;
  const cardWidth = Math.round(36 * (view.isHero && !narrow ? 1.15 : 1));
  const cardHeight = Math.round(cardWidth * 1.4);
  const label = seatLabel(view, amount, narrow);
  const justFolded = view.actionKind === 'FOLD';
  const showName = view.name !== '' && view.name.toLowerCase() !== view.pos.toLowerCase();
  const cards = view.cards === undefined ? null : view.cards.length === 0 ? [null, null] : view.cards;
  const overlapBy = cards && cards.length > 2 ? Math.round(cardWidth * 0.42) : -3;
  const plateClass = `sv-seat-plate${view.isWinner ? ' is-winner' : ''}${view.toAct ? ' is-to-act' : ''}`;
  // Plain elements on the stylesheet's rules: the seats that change are drawn again on every step.
  return (
    <div
      className="sv-seat"
      data-seat={view.seat}
      data-folded={view.folded}
      data-to-act={view.toAct}
      data-winner={view.isWinner}
      style={{
        width,
        opacity: view.folded ? (justFolded ? 0.6 : 0.4) : 1,
        filter: view.folded && !justFolded ? 'grayscale(1)' : 'none',
      }}
    >
      <div className="sv-seat-cards" style={{ height: cardHeight - 13 }}>
        {cards && (
          <div className="sv-seat-hand">
            {cards.map((card, i) => (
              <div key={i} style={{ marginLeft: i === 0 ? 0 : -overlapBy }}>
                <PlayingCard card={card} width={cardWidth} />
              </div>
            ))}
            {view.isDealer && <DealerButton />}
          </div>
        )}
        {!cards && view.isDealer && (
          <div className="sv-seat-dealer-spot">
            <DealerButton inline />
          </div>
        )}
      </div>
      <div className={plateClass} style={{ paddingLeft: hasBadge ? 26 : 8 }}>
        <div className="sv-seat-badge">{badge ? badge(46) : <TypeBadge value={view.isHero ? 'HERO' : (alias ?? '')} size={46} />}</div>
        {showName && <div className="sv-seat-name">{view.name}</div>}
        <div className="sv-seat-row">
          {view.pos !== '' && <span className="sv-seat-pos">{platePosition(view.pos)}</span>}
          <span className="sv-seat-label" data-label style={{ fontSize: label.fontSize, color: label.colour }}>
            {label.text}
          </span>
        </div>
      </div>
      {strip && strip.length > 0 && (
        <div className="sv-seat-strip" data-strip>
          {strip.map((token, i) => (
            <StripToken key={i} text={token.text} separated={i > 0 && strip[i - 1].street !== token.street} fresh={i === strip.length - 1} />
          ))}
        </div>
      )}
    </div>
  );
}

/** One action of the strip; the newest fades in. A seat's earlier tokens are not drawn again when it acts. */
const StripToken = memo(function StripToken({ text, separated, fresh }: { text: string; separated: boolean; fresh: boolean }) {
  return (
    <span className="sv-strip-token">
      {separated && <span className="sv-strip-separator" />}
      <span className={fresh ? 'sv-strip-text is-fresh' : 'sv-strip-text'}>{text}</span>
    </span>
  );
});

const sameValue = (a: unknown, b: unknown) =>
  a === b ||
  (Array.isArray(a) && Array.isArray(b)
    ? a.join() === b.join()
    : typeof a === 'object' && a !== null && typeof b === 'object' && b !== null && JSON.stringify(a) === JSON.stringify(b));

function sameView(a: SeatView, b: SeatView): boolean {
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]) as Set<keyof SeatView>;
  for (const key of keys) if (!sameValue(a[key], b[key])) return false;
  return true;
}

const stripText = (strip: LogToken[] | null) => (strip === null ? null : strip.map((t) => `${t.street}:${t.text}`).join());

/** Most seats do not change from one step to the next: those are not drawn again. */
export const SeatPlate = memo(
  SeatPlateView,
  (a, b) =>
    a.amount === b.amount &&
    a.narrow === b.narrow &&
    a.badge === b.badge &&
    a.alias === b.alias &&
    sameView(a.view, b.view) &&
    stripText(a.strip) === stripText(b.strip),
);

function DealerButton({ inline }: { inline?: boolean }) {
  return (
    <div aria-label="Dealer" className={inline ? 'sv-dealer is-inline' : 'sv-dealer'}>
      D
    </div>
  );
}
