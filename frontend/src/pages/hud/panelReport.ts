// Where the overlay's panels lie, told to the native side after every drawing: the input shape
// follows them, so that clicks pass through everywhere else.
//
// Reading a box makes the browser lay the page out there and then. Most payloads only rewrite
// figures, and figures are drawn with tabular digits: a drawing whose boxes hold the same elements,
// styles and texts but for their digits leaves every box where it was, and the boxes of the last
// layout are told at once, before the page is laid out again in the same task (which the web
// engine then paints in one pass). Should a box have changed all the same (a font without tabular
// digits, a cell whose class alone changed its size), that layout tells it again.

/** A box in page pixels: left, top, width, height. */
export type Box = [number, number, number, number];

/** The elements whose boxes take clicks: the panels and the hands box. */
export const REPORTED = '.hud-panel, .hud-hands';

const boxOf = (element: Element): Box => {
  const box = element.getBoundingClientRect();
  return [box.left, box.top, box.width, box.height];
};

const sameBoxes = (a: readonly Box[], b: readonly Box[]) => a.length === b.length && a.every((box, i) => box.every((v, j) => v === b[i][j]));

/** Cards drawn in the element, each as its size: a card's box is the same whatever face it shows. */
function cardsShape(element: HTMLElement): string {
  if (element.classList.contains('hud-card')) return `<card|${element.style.width}x${element.style.height}>`;
  let shape = `<${element.tagName}.${element.className}|${element.getAttribute('style') ?? ''}`;
  for (let child = element.firstChild; child; child = child.nextSibling) {
    if (child.nodeType === Node.TEXT_NODE) shape += `"${(child as Text).data.replace(/\d/g, '0')}`;
    else if (child.nodeType === Node.ELEMENT_NODE) shape += cardsShape(child as HTMLElement);
  }
  return `${shape}>`;
}

// A panel holds no card: its classes, style, number of elements and text tell its shape, read by
// the engine at a tenth of the cost of a walk through its elements.
const shapeOf = (element: HTMLElement) =>
  element.classList.contains('hud-panel')
    ? `<${element.className}|${element.getAttribute('style') ?? ''}|${element.getElementsByTagName('*').length}|${element.textContent?.replace(/\d/g, '0')}>`
    : cardsShape(element);

/**
 * What the boxes of these elements depend on besides their digits: the window's size, their
 * container's style, their own classes and styles, their elements, and their texts with every
 * digit alike. Absolutely placed, they do not move one another.
 */
export function drawnShape(elements: readonly HTMLElement[]): string {
  let shape = `${window.innerWidth}x${window.innerHeight}|${elements[0]?.parentElement?.getAttribute('style') ?? ''}`;
  for (const element of elements) shape += shapeOf(element);
  return shape;
}

/**
 * Tells the boxes of the reported elements under a root after each drawing: at once from the last
 * layout when the drawing kept their shape, then as laid out should one differ all the same.
 */
export class PanelReport {
  private elements: HTMLElement[] = [];
  private shape: string | null = null;
  private boxes: Box[] = [];

  constructor(private readonly send: (boxes: Box[]) => void) {}

  /** After a drawing; `fresh` when faces arrived since the last one. */
  drawn(root: Element | null, fresh = false): void {
    const elements = root ? [...root.querySelectorAll<HTMLElement>(REPORTED)] : [];
    const shape = drawnShape(elements);
    const kept = !fresh && shape === this.shape && elements.length === this.elements.length && elements.every((e, i) => e === this.elements[i]);
    this.elements = elements;
    this.shape = shape;
    if (kept) this.send(this.boxes);
    // The page is laid out now, within the drawing's task: the web engine then paints the drawing
    // in one pass, where a layout left to its frame costs it a second one.
    const boxes = elements.map(boxOf);
    if (kept && sameBoxes(boxes, this.boxes)) return;
    this.boxes = boxes;
    this.send(boxes);
  }
}
