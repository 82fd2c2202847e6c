// A button of the theme's bare kind drawn with plain styles: the window's first frame shows more
// than a dozen, and as theme components each one's styles were made and inserted while that frame
// was drawn. It looks and behaves as the theme's: no frame or fill, the text's colour, a ripple
// from the pointer while pressed that fades when released, no pointer events while disabled.
import type { ButtonHTMLAttributes, MouseEvent, Ref } from 'react';
import styles from './PlainButton.module.css';

const RIPPLE_MS = 550;

export interface PlainButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  ref?: Ref<HTMLButtonElement>;
}

/** The ripple's circle: centred on the press, large enough to reach the farthest corner. */
export function rippleCircle(width: number, height: number, x: number, y: number) {
  const reachX = Math.max(Math.abs(width - x), x) * 2 + 2;
  const reachY = Math.max(Math.abs(height - y), y) * 2 + 2;
  const size = Math.sqrt(reachX ** 2 + reachY ** 2);
  return { size, left: x - size / 2, top: y - size / 2 };
}

function startRipple(button: HTMLButtonElement, event: MouseEvent<HTMLButtonElement>) {
  const box = button.getBoundingClientRect();
  // A press from the keyboard or a script has no pointer position: the ripple starts in the middle.
  const fromPointer = event.clientX !== 0 || event.clientY !== 0;
  const x = fromPointer ? Math.round(event.clientX - box.left) : Math.round(box.width / 2);
  const y = fromPointer ? Math.round(event.clientY - box.top) : Math.round(box.height / 2);
  const { size, left, top } = rippleCircle(button.clientWidth, button.clientHeight, x, y);

  let layer = button.querySelector<HTMLSpanElement>(`:scope > .${styles.ripples}`);
  if (!layer) {
    layer = document.createElement('span');
    layer.className = styles.ripples;
    button.append(layer);
  }
  const ripple = document.createElement('span');
  ripple.className = styles.ripple;
  Object.assign(ripple.style, { width: `${size}px`, height: `${size}px`, left: `${left}px`, top: `${top}px` });
  const child = document.createElement('span');
  child.className = styles.rippleChild;
  ripple.append(child);
  layer.append(ripple);

  const ends = ['mouseup', 'mouseleave', 'dragleave', 'contextmenu', 'blur'] as const;
  const stop = () => {
    for (const name of ends) button.removeEventListener(name, stop);
    child.classList.add(styles.rippleLeaving);
    setTimeout(() => ripple.remove(), RIPPLE_MS);
  };
  for (const name of ends) button.addEventListener(name, stop);
}

export function PlainButton({ className, type = 'button', onMouseDown, ...props }: PlainButtonProps) {
  return (
    <button
      {...props}
      type={type}
      className={className ? `${styles.button} ${className}` : styles.button}
      onMouseDown={(event) => {
        onMouseDown?.(event);
        startRipple(event.currentTarget, event);
      }}
    />
  );
}
