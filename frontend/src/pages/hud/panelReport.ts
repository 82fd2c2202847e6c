// Where the overlay's panels lie, told to the native side after every drawing: the input shape
// follows them, so that clicks pass through everywhere else.
//
// Reading a box makes the browser lay the page out there and then. Most payloads only rewrite
// figures, and figures are drawn with tabular digits: a drawing whose boxes are made of the same
// elements, classes, styles and texts but for their digits leaves every box where it was, and the
// boxes of the last layout are told at once. The browser lays the page out with its next frame,
// as it would anyway. Should a box change size all the same (a face that arrives late, a font
// without tabular digits), it is told again as soon as it is laid out.

/** A box in page pixels: left, top, width, height. */
export type Box = [number, number, number, number];

/** The elements whose boxes take clicks: the panels and the hands box. */
export const REPORTED = '.hud-panel, .hud-hands';

const boxOf = (element: Element): Box => {
  const box = element.getBoundingClientRect();
  return [box.left, box.top, box.width, box.height];
};

const sameBoxes = (a: readonly Box[], b: readonly Box[]) => a.length === b.length && a.every((box, i) => box.every((v, j) => v === b[i][j]));

function shapeOf(element: HTMLElement): string {
  // A card's size is set by its width and height, whatever face it shows.
  if (element.classList.contains('hud-card')) return `<card|${element.style.width}x${element.style.height}>`;
  let shape = `<${element.tagName}.${element.className}|${element.getAttribute('style') ?? ''}`;
  for (let child = element.firstChild; child; child = child.nextSibling) {
    if (child.nodeType === Node.TEXT_NODE) shape += `"${(child as Text).data.replace(/\d/g, '0')}`;
    else if (child.nodeType === Node.ELEMENT_NODE) shape += shapeOf(child as HTMLElement);
  }
  return `${shape}>`;
}

/**
 * What the boxes of these elements depend on besides their digits: the window's size, their
 * container's and their own elements, classes and styles, and their texts with every digit alike.
 * Absolutely placed, they do not move one another.
 */
export function drawnShape(elements: readonly HTMLElement[]): string {
  let shape = `${window.innerWidth}x${window.innerHeight}|${elements[0]?.parentElement?.getAttribute('style') ?? ''}`;
  for (const element of elements) shape += shapeOf(element);
  return shape;
}

/** Tells the boxes of the reported elements under a root after each drawing, and when one changes size. */
export class PanelReport {
  private elements: HTMLElement[] = [];
  private shape: string | null = null;
  private boxes: Box[] = [];
  private readonly observer: ResizeObserver | null;

  constructor(private readonly send: (boxes: Box[]) => void) {
    // Called once a frame is laid out, when an observed box changed size.
    this.observer =
      typeof ResizeObserver === 'undefined'
        ? null
        : new ResizeObserver(() => {
            const boxes = this.elements.map(boxOf);
            if (sameBoxes(boxes, this.boxes)) return;
            this.boxes = boxes;
            this.send(boxes);
          });
  }

  /** After a drawing. */
  drawn(root: Element | null): void {
    const elements = root ? [...root.querySelectorAll<HTMLElement>(REPORTED)] : [];
    const same = elements.length === this.elements.length && elements.every((e, i) => e === this.elements[i]);
    // Without the watch, a box that changed size on its own would never be told: every drawing
    // reads the boxes.
    const shape = this.observer ? drawnShape(elements) : null;
    if (!same || shape === null || shape !== this.shape) {
      this.boxes = elements.map(boxOf);
      this.shape = shape;
    }
    if (!same && this.observer) {
      this.observer.disconnect();
      for (const element of elements) this.observer.observe(element, { box: 'border-box' });
    }
    this.elements = elements;
    this.send(this.boxes);
  }

  /** Ends the watch; a later drawing starts it again. */
  close(): void {
    this.observer?.disconnect();
    this.elements = [];
    this.shape = null;
  }
}
