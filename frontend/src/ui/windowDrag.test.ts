import { afterEach, describe, expect, it } from 'vitest';
import { installFakeBridge } from '../lib/testing/fakeBridge';
import { isDragSurface, startWindowDrag } from './windowDrag';

afterEach(() => {
  document.body.innerHTML = '';
});

function bar(inner: string): { container: HTMLElement; target: Element } {
  document.body.innerHTML = `<div id="bar">${inner}</div><p id="outside">x</p>`;
  const container = document.getElementById('bar')!;
  return { container, target: container.querySelector('#t') ?? container };
}

describe('drag surfaces', () => {
  it.each([
    ['the bar itself', '', true],
    ['plain text', '<span id="t">Tavelrune</span>', true],
    ['a button', '<button id="t">x</button>', false],
    ['inside a button', '<button><svg><path id="t"/></svg></button>', false],
    ['a link', '<a href="#" id="t">x</a>', false],
    ['an anchor without address', '<a id="t">x</a>', true],
    ['an input', '<input id="t">', false],
    ['a label', '<label id="t">x</label>', false],
    ['a switch role', '<div role="switch"><i id="t"></i></div>', false],
    ['a focusable element', '<div tabindex="0" id="t"></div>', false],
    ['an element out of the tab order', '<div tabindex="-1" id="t"></div>', true],
    ['a popup opener', '<div aria-haspopup="menu" id="t"></div>', false],
    ['an editable element', '<div contenteditable id="t"></div>', false],
    ['a non-editable element', '<div contenteditable="false" id="t"></div>', true],
    ['a marked no-drag region', '<div data-selvanite-drag-region="false"><b id="t"></b></div>', false],
    ['a text field root', '<div class="MuiTextField-root"><b id="t"></b></div>', false],
    ['a pointer cursor', '<span id="t" style="cursor: pointer">x</span>', false],
    ['a default cursor', '<span id="t" style="cursor: default">x</span>', true],
  ])('%s: %s', (_, inner, surface) => {
    const { container, target } = bar(inner);
    expect(isDragSurface(target, container)).toBe(surface);
  });

  it('a button around the container does not count', () => {
    document.body.innerHTML = '<button><div id="bar"><span id="t">x</span></div></button>';
    expect(isDragSurface(document.getElementById('t')!, document.getElementById('bar')!)).toBe(true);
  });

  it('nothing outside the container is a surface', () => {
    const { container } = bar('');
    expect(isDragSurface(document.getElementById('outside')!, container)).toBe(false);
  });
});

describe('pressing in a drag container', () => {
  const press = (target: Element, container: Element, init: MouseEventInit = {}) => {
    const event = new MouseEvent('mousedown', { bubbles: true, cancelable: true, button: 0, ...init });
    Object.defineProperty(event, 'target', { value: target });
    startWindowDrag(event, container);
    return event;
  };
  const names = (fake: ReturnType<typeof installFakeBridge>) => fake.calls.map((c) => c.name);

  it.each([
    [1, ['plugin:window|start_dragging']],
    [2, ['plugin:window|toggle_maximize']],
    [3, ['plugin:window|start_dragging']],
    [4, ['plugin:window|toggle_maximize']],
  ])('a press counted %i on free surface', (detail, calls) => {
    const fake = installFakeBridge(window);
    const { container } = bar('');
    const event = press(container, container, { detail });
    expect(event.defaultPrevented).toBe(true);
    expect(names(fake)).toEqual(calls);
  });

  it('only the primary button counts', () => {
    const fake = installFakeBridge(window);
    const { container } = bar('');
    press(container, container, { button: 2 });
    expect(fake.calls).toEqual([]);
  });

  it.each([
    [4, 0, []],
    [3, 2, ['plugin:window|start_dragging']],
    [-5, 0, ['plugin:window|start_dragging']],
  ])('a press on a button moved by (%i, %i)', (dx, dy, calls) => {
    const fake = installFakeBridge(window);
    const { container, target } = bar('<button id="t">x</button>');
    press(target, container, { clientX: 10, clientY: 10 });
    window.dispatchEvent(new MouseEvent('mousemove', { clientX: 10 + dx, clientY: 10 + dy, buttons: 1 }));
    window.dispatchEvent(new MouseEvent('mouseup', {}));
    expect(names(fake)).toEqual(calls);
    let clicked = false;
    target.addEventListener('click', () => (clicked = true));
    (target as HTMLElement).click();
    expect(clicked).toBe(calls.length === 0);
  });

  it.each([
    ['a text field', '<input id="t">'],
    ["a list's button, the list drawn in the bar", '<div data-selvanite-drag-region="none"><button id="t">x</button></div>'],
    ["a list's ground", '<div data-selvanite-drag-region="none"><b id="t"></b></div>'],
  ])('a press in %s never drags', (_, html) => {
    const fake = installFakeBridge(window);
    const { container, target } = bar(html);
    const event = press(target, container, { clientX: 0, clientY: 0 });
    window.dispatchEvent(new MouseEvent('mousemove', { clientX: 50, clientY: 0, buttons: 1 }));
    window.dispatchEvent(new MouseEvent('mouseup', {}));
    expect(event.defaultPrevented).toBe(false);
    expect(fake.calls).toEqual([]);
  });

  it('stops watching once the button is no longer held', () => {
    const fake = installFakeBridge(window);
    const { container, target } = bar('<button id="t">x</button>');
    press(target, container, { clientX: 0, clientY: 0 });
    window.dispatchEvent(new MouseEvent('mousemove', { clientX: 1, clientY: 0, buttons: 0 }));
    window.dispatchEvent(new MouseEvent('mousemove', { clientX: 50, clientY: 0, buttons: 1 }));
    expect(fake.calls).toEqual([]);
  });
});
