// Line icons of the frame, drawn on a 24-unit grid in the theme's icon box. Plain elements: the
// frame's first drawing shows a dozen, and as theme icons each one's styles were made then.
import type { CSSProperties } from 'react';
import styles from './icons.module.css';

export interface LineIconProps {
  fontSize?: 'small' | 'medium' | 'inherit';
  color?: 'primary';
  className?: string;
  style?: CSSProperties;
}

const line = (paths: string[]) =>
  function Icon({ fontSize = 'medium', color, className, style }: LineIconProps) {
    const classes = [styles.icon, fontSize !== 'medium' && styles[fontSize], color && styles[color], className].filter(Boolean).join(' ');
    return (
      <svg className={classes} style={style} viewBox="0 0 24 24" fill="none" focusable="false" aria-hidden="true">
        {paths.map((d) => (
          <path key={d} d={d} fill="none" stroke="currentColor" strokeWidth={1.8} strokeLinecap="round" strokeLinejoin="round" />
        ))}
      </svg>
    );
  };

export const ReportIcon = line(['M4 4h16v16H4z', 'M8 16v-4', 'M12 16V8', 'M16 16v-6']);
export const ListIcon = line(['M9 6h11', 'M9 12h11', 'M9 18h11', 'M4.5 6h.01', 'M4.5 12h.01', 'M4.5 18h.01']);
export const GridIcon = line(['M4 4h7v7H4z', 'M13 4h7v7h-7z', 'M4 13h7v7H4z', 'M13 13h7v7h-7z']);
export const SlidersIcon = line(['M4 6h9', 'M17 6h3', 'M15 4v4', 'M4 12h3', 'M11 12h9', 'M9 10v4', 'M4 18h11', 'M19 18h1', 'M17 16v4']);
export const TrophyIcon = line(['M8 4h8v5a4 4 0 0 1-8 0z', 'M8 6H5a3 3 0 0 0 3 4', 'M16 6h3a3 3 0 0 1-3 4', 'M12 13v4', 'M8 20h8', 'M10 17h4']);
export const BubbleIcon = line(['M4 5h16v11H9l-5 4z']);
export const FolderIcon = line(['M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z']);
export const CloudUpIcon = line(['M7 18a5 5 0 1 1 1-9.9A6 6 0 0 1 19 10a4 4 0 0 1-1 8', 'M12 12v8', 'M9 15l3-3 3 3']);
export const CloudIcon = line(['M7 19a5 5 0 1 1 1-9.9A6 6 0 0 1 19 11a4 4 0 0 1-1 8z']);
export const ChevronLeftIcon = line(['M15 5l-7 7 7 7']);
export const ChevronRightIcon = line(['M9 5l7 7-7 7']);
export const SyncIcon = line(['M20 12a8 8 0 0 1-14 5.3', 'M4 12a8 8 0 0 1 14-5.3', 'M18 3v4h-4', 'M6 21v-4h4']);
export const PlusIcon = line(['M12 5v14', 'M5 12h14']);
export const CrossIcon = line(['M6 6l12 12', 'M18 6L6 18']);

/** Window glyphs: 1.5 stroke, drawn at the size the button asks for. */
function glyph(size: number, d: string[]) {
  return (
    <svg width={size} height={size} viewBox="0 0 16 16" aria-hidden="true">
      {d.map((p) => (
        <path key={p} d={p} fill="none" stroke="currentColor" strokeWidth={1.5} />
      ))}
    </svg>
  );
}
export const MinimiseGlyph = () => glyph(16, ['M3 8.5h10']);
export const MaximiseGlyph = () => glyph(13, ['M2.5 2.5h11v11h-11z']);
export const RestoreGlyph = () => glyph(13, ['M2.5 5.5h8v8h-8z', 'M5.5 5.5v-3h8v8h-3']);
export const CloseGlyph = () => glyph(17, ['M3.5 3.5l9 9', 'M12.5 3.5l-9 9']);
