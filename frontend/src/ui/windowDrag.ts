// The rule by which the undecorated main window is moved from its own title bars: free surface
// drags at once (a double press toggles maximised); a control drags only once the pointer has
// moved 5 px, and then its click is swallowed.
import { windowControls } from '../lib/shell';

const INTERACTIVE = [
  'a[href]',
  'button',
  'input',
  'select',
  'textarea',
  'label',
  'summary',
  '[contenteditable]:not([contenteditable=false])',
  "[tabindex]:not([tabindex='-1'])",
  '[role=button]',
  '[role=link]',
  '[role=menuitem]',
  '[role=tab]',
  '[role=checkbox]',
  '[role=radio]',
  '[role=switch]',
  '[role=option]',
  '[role=combobox]',
  '[role=slider]',
  '[role=textbox]',
  '[role=spinbutton]',
  '[aria-haspopup]',
  '.MuiTextField-root',
  '[data-selvanite-drag-region=false]',
].join(',');

const TEXT_ENTRY = [
  'input',
  'textarea',
  'select',
  '[contenteditable]:not([contenteditable=false])',
  '[role=slider]',
  '[role=textbox]',
  '[role=spinbutton]',
  '.MuiTextField-root',
].join(',');

// A part of the bar that is none of it: a list opened from the bar and drawn inside it, whose
// ground and options never move the window.
const NO_DRAG = '[data-selvanite-drag-region=none]';

export const DRAG_THRESHOLD_PX = 5;

const ignore = () => undefined;

function closestInside(target: Element, selector: string, container: Element): Element | null {
  for (let node: Element | null = target; node && node !== container.parentElement; node = node.parentElement) {
    if (node.matches(selector)) return node;
    if (node === container) break;
  }
  return null;
}

export function isDragSurface(target: Element, container: Element): boolean {
  if (!container.contains(target)) return false;
  if (closestInside(target, INTERACTIVE, container)) return false;
  const cursor = getComputedStyle(target).cursor;
  return cursor === '' || cursor === 'auto' || cursor === 'default';
}

let endWatch: (() => void) | null = null;
let endSwallow: (() => void) | null = null;

function swallowNextClick(): void {
  endSwallow?.();
  const onClick = (event: MouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
    event.stopImmediatePropagation();
    stop();
  };
  const onDown = () => stop();
  const stop = () => {
    window.removeEventListener('click', onClick, true);
    window.removeEventListener('mousedown', onDown, true);
    endSwallow = null;
  };
  window.addEventListener('click', onClick, true);
  // Registered after the current press has finished travelling, so only a later press ends it.
  setTimeout(() => window.addEventListener('mousedown', onDown, true));
  endSwallow = stop;
}

export function startWindowDrag(event: MouseEvent | React.MouseEvent, container: Element): void {
  if (event.button !== 0) return;
  const target = event.target as Element | null;
  if (!target || !container.contains(target) || closestInside(target, NO_DRAG, container)) return;
  if (isDragSurface(target, container)) {
    event.preventDefault();
    if (event.detail >= 2 && event.detail % 2 === 0) windowControls.toggleMaximize().catch(ignore);
    else windowControls.startDragging().catch(ignore);
    return;
  }
  if (closestInside(target, TEXT_ENTRY, container)) return;
  endWatch?.();
  const x = event.clientX;
  const y = event.clientY;
  const onMove = (move: MouseEvent) => {
    if ((move.buttons & 1) === 0) {
      stop();
      return;
    }
    if (Math.abs(move.clientX - x) + Math.abs(move.clientY - y) >= DRAG_THRESHOLD_PX) {
      stop();
      swallowNextClick();
      windowControls.startDragging().catch(ignore);
    }
  };
  const stop = () => {
    window.removeEventListener('mousemove', onMove, true);
    window.removeEventListener('mouseup', stop, true);
    endWatch = null;
  };
  window.addEventListener('mousemove', onMove, true);
  window.addEventListener('mouseup', stop, true);
  endWatch = stop;
}
