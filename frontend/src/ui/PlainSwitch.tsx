// The theme's small switch drawn with plain styles, for the window's first frame, where the theme's
// switch made and inserted a dozen style rules while the frame was drawn. A checkbox field under the
// thumb takes the pointer and the keyboard; the thumb ripples from its middle when pressed and
// pulses while the keyboard holds the focus, as the theme's does.
import type { ChangeEvent } from 'react';
import styles from './PlainSwitch.module.css';
import { focusRipple, pressRipple } from './ripple';

export interface PlainSwitchProps {
  checked: boolean;
  onChange: (event: ChangeEvent<HTMLInputElement>) => void;
  /** The field's accessible name. */
  label: string;
}

export function PlainSwitch({ checked, onChange, label }: PlainSwitchProps) {
  return (
    <span className={styles.root}>
      {/* The thumb's box only draws the ripples: the field inside is the control. */}
      <span
        role="presentation"
        className={checked ? `${styles.base} ${styles.on}` : styles.base}
        onMouseDown={(event) => pressRipple(event.currentTarget, event, true)}
        onFocus={(event) => focusRipple(event.currentTarget, event.target)}
      >
        <input className={styles.input} type="checkbox" checked={checked} onChange={onChange} aria-label={label} />
        <span className={styles.thumb} />
      </span>
      <span className={styles.track} />
    </span>
  );
}
