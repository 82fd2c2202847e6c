// The theme's ripple on a control drawn with plain styles: from a press, a circle of the text's
// colour grows from the pointer (or the middle) and fades once released; while the keyboard holds
// the focus, a circle pulses in the middle. Plain elements under the control, made on first use.
import styles from './ripple.module.css';

const RIPPLE_MS = 550;

/** The circle of a press at (x, y): large enough to reach the farthest corner. */
export function rippleCircle(width: number, height: number, x: number, y: number) {
  const reachX = Math.max(Math.abs(width - x), x) * 2 + 2;
  const reachY = Math.max(Math.abs(height - y), y) * 2 + 2;
  const size = Math.sqrt(reachX ** 2 + reachY ** 2);
  return { size, left: x - size / 2, top: y - size / 2 };
}

/** The circle of a control that ripples from its middle. */
export function centredCircle(width: number, height: number) {
  let size = Math.sqrt((2 * width ** 2 + height ** 2) / 3);
  if (size % 2 === 0) size += 1;
  return { size, left: width / 2 - size / 2, top: height / 2 - size / 2 };
}

function addRipple(element: HTMLElement, circle: { size: number; left: number; top: number }, pulsing: boolean) {
  let layer = element.querySelector<HTMLSpanElement>(`:scope > .${styles.ripples}`);
  if (!layer) {
    layer = document.createElement('span');
    layer.className = styles.ripples;
    element.append(layer);
  }
  const ripple = document.createElement('span');
  ripple.className = pulsing ? `${styles.ripple} ${styles.pulsing}` : styles.ripple;
  Object.assign(ripple.style, { width: `${circle.size}px`, height: `${circle.size}px`, left: `${circle.left}px`, top: `${circle.top}px` });
  const child = document.createElement('span');
  child.className = pulsing ? `${styles.child} ${styles.childPulsing}` : styles.child;
  ripple.append(child);
  layer.append(ripple);
  return () => {
    child.classList.add(styles.leaving);
    setTimeout(() => ripple.remove(), RIPPLE_MS);
  };
}

/** Runs `stop` once, at the first of the events on `element`. */
function until(element: HTMLElement, events: readonly string[], stop: () => void) {
  const once = () => {
    for (const name of events) element.removeEventListener(name, once);
    stop();
  };
  for (const name of events) element.addEventListener(name, once);
}

const RELEASES = ['mouseup', 'mouseleave', 'dragleave', 'contextmenu', 'blur'] as const;

/** A press on `element`: a ripple from the pointer (or the middle) until it is released. */
export function pressRipple(element: HTMLElement, event: { clientX: number; clientY: number }, centred = false) {
  const box = element.getBoundingClientRect();
  // A press from the keyboard or a script has no pointer position: the ripple starts in the middle.
  const middle = centred || (event.clientX === 0 && event.clientY === 0);
  const x = middle ? Math.round(box.width / 2) : Math.round(event.clientX - box.left);
  const y = middle ? Math.round(box.height / 2) : Math.round(event.clientY - box.top);
  const circle = centred ? centredCircle(box.width, box.height) : rippleCircle(element.clientWidth, element.clientHeight, x, y);
  until(element, RELEASES, addRipple(element, circle, false));
}

/**
 * Keyboard focus on `element` (or a field inside it): a pulsing ripple until the focus leaves; Space
 * held down swaps it for a press ripple.
 */
export function focusRipple(element: HTMLElement, focused: Element) {
  if (!focused.matches(':focus-visible')) return;
  const box = element.getBoundingClientRect();
  const circle = centredCircle(box.width, box.height);
  let stop = addRipple(element, circle, true);
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== ' ' || event.repeat) return;
    stop();
    stop = addRipple(element, circle, false);
  };
  const onKeyUp = (event: KeyboardEvent) => {
    if (event.key !== ' ') return;
    stop();
    stop = addRipple(element, circle, true);
  };
  element.addEventListener('keydown', onKeyDown);
  element.addEventListener('keyup', onKeyUp);
  element.addEventListener(
    'focusout',
    () => {
      element.removeEventListener('keydown', onKeyDown);
      element.removeEventListener('keyup', onKeyUp);
      stop();
    },
    { once: true },
  );
}
