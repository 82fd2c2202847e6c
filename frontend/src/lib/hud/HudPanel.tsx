// One player's panel: the definition's rows of cells for a seat.
import type { CSSProperties, DOMAttributes, ReactNode } from 'react';
import { is_separator, panel_items, type HudDefinition, type PanelItem, type Seat } from './model';
import './hud.css';

export interface HudPanelProps {
  seat: Seat;
  rows: readonly string[][];
  definition?: HudDefinition | null;
  clickable: (cell: string) => boolean;
  className?: string;
  style?: CSSProperties;
  handlers?: Pick<DOMAttributes<HTMLDivElement>, 'onPointerDown' | 'onPointerMove' | 'onPointerUp' | 'onPointerCancel' | 'onLostPointerCapture' | 'onClick'>;
}

const cls = (...names: (string | false | undefined)[]) => names.filter(Boolean).join(' ');

/** Cells whose row the overlay lays out as a flex row: a separator stretched over it, a clipped name. */
export const keepsFlexRow = (cell: string) => is_separator(cell) || cell === 'name';

function drawItem(item: PanelItem, key: number): ReactNode {
  switch (item.kind) {
    case 'name':
      return (
        <span key={key} className={cls('hud-name', item.colour)}>
          {item.text}
        </span>
      );
    case 'hands':
      return (
        <span key={key} className={cls('hud-n', item.open && 'hud-stat-open', item.colour)} title="Hands" data-stat="hands">
          {item.text}
        </span>
      );
    case 'stack':
      return (
        <span key={key} className={cls('hud-n', item.colour)} title="Stack">
          {item.text}
        </span>
      );
    case 'sep':
      return <span key={key} className="hud-sep" />;
    case 'text':
      return (
        <span key={key} className={cls('hud-n', item.colour)}>
          {item.text}
        </span>
      );
    case 'dash':
      return (
        <span key={key} className="hud-n">
          –
        </span>
      );
    case 'slash':
      return (
        <span key={key} className="hud-n">
          /
        </span>
      );
    case 'stat':
      return (
        <span key={key} className={cls('hud-stat', item.open && 'hud-stat-open', item.colour)} title={item.title} data-stat={item.cell}>
          {item.label !== null && <span className="hud-lab">{item.label}</span>}
          {item.value}
        </span>
      );
  }
}

export function HudPanel({ seat, rows, definition, clickable, className, style, handlers }: HudPanelProps) {
  const shown = rows.filter((row) => row.length > 0);
  const drawn = shown.length > 0 ? shown : [[]];
  return (
    <div className={cls('hud-panel', className)} title={seat.name} style={style} {...handlers}>
      {drawn.map((row, i) => (
        <div key={i} className={row.some(keepsFlexRow) ? 'hud-row hud-row-flex' : 'hud-row'}>
          {i === 0 && seat.pos !== '' && <span className="hud-pos">{seat.pos}</span>}
          {panel_items(row, seat, definition, clickable).map(drawItem)}
        </div>
      ))}
    </div>
  );
}
