// Buttons of the theme's bare kind and its icon button, drawn with plain styles: the window's
// first frame shows more than a dozen, and as theme components each one's styles were made and
// inserted while that frame was drawn. They look and behave as the theme's: no frame or fill, the
// text's colour, the theme's ripple (ripple.ts), no pointer events while disabled.
import type { ButtonHTMLAttributes, Ref } from 'react';
import styles from './PlainButton.module.css';
import { focusRipple, pressRipple } from './ripple';

export interface PlainButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  ref?: Ref<HTMLButtonElement>;
  /** The press ripple grows from the middle rather than from the pointer. */
  centerRipple?: boolean;
  /** Keyboard focus shows as a pulsing ripple. */
  focusRipple?: boolean;
}

export function PlainButton({
  className,
  type = 'button',
  centerRipple = false,
  focusRipple: pulses = false,
  onMouseDown,
  onFocus,
  ...props
}: PlainButtonProps) {
  return (
    <button
      {...props}
      type={type}
      className={className ? `${styles.button} ${className}` : styles.button}
      onMouseDown={(event) => {
        onMouseDown?.(event);
        pressRipple(event.currentTarget, event, centerRipple);
      }}
      onFocus={(event) => {
        onFocus?.(event);
        if (pulses) focusRipple(event.currentTarget, event.target);
      }}
    />
  );
}

/** The theme's small icon button: round and grey around its icon, rippling from its middle. */
export function PlainIconButton({ className, ...props }: PlainButtonProps) {
  return <PlainButton centerRipple focusRipple {...props} className={className ? `${styles.iconButton} ${className}` : styles.iconButton} />;
}
