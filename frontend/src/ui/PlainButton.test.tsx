import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createRef } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { PlainButton, PlainIconButton } from './PlainButton';
import { PlainSwitch } from './PlainSwitch';
import { centredCircle, rippleCircle } from './ripple';

const ripples = (button: HTMLElement) => button.querySelectorAll(':scope > span > span');

describe('the plain button', () => {
  afterEach(() => void vi.useRealTimers());

  it('is a button of its own type that passes its name, handlers and element on', () => {
    const clicked = vi.fn();
    const pressed = vi.fn();
    const element = createRef<HTMLButtonElement>();
    render(
      <PlainButton ref={element} aria-label="Sync now" className="mine" onClick={clicked} onMouseDown={pressed}>
        x
      </PlainButton>,
    );
    const button = screen.getByRole('button', { name: 'Sync now' });
    expect(button).toHaveAttribute('type', 'button');
    expect(button).toHaveClass('mine');
    expect(element.current).toBe(button);
    fireEvent.mouseDown(button);
    fireEvent.click(button);
    expect(pressed).toHaveBeenCalledOnce();
    expect(clicked).toHaveBeenCalledOnce();
  });

  it('ripples from a press, and the ripple fades and goes once released', () => {
    vi.useFakeTimers();
    render(<PlainButton aria-label="Hands">x</PlainButton>);
    const button = screen.getByRole('button', { name: 'Hands' });
    fireEvent.mouseDown(button, { clientX: 10, clientY: 5 });
    expect(ripples(button)).toHaveLength(1);
    const child = ripples(button)[0].firstElementChild!;
    const before = child.className;
    fireEvent.mouseUp(button);
    expect(child.className).not.toBe(before);
    vi.advanceTimersByTime(550);
    expect(ripples(button)).toHaveLength(0);
    // A second press reuses the ripples' layer.
    fireEvent.mouseDown(button);
    fireEvent.mouseLeave(button);
    expect(button.querySelectorAll(':scope > span')).toHaveLength(1);
  });

  it('is not pressed while disabled', () => {
    const clicked = vi.fn();
    render(
      <PlainButton aria-label="Sync now" disabled onClick={clicked}>
        x
      </PlainButton>,
    );
    const button = screen.getByRole('button', { name: 'Sync now' });
    expect(button).toBeDisabled();
    fireEvent.click(button);
    expect(clicked).not.toHaveBeenCalled();
  });

  it('as an icon button, pulses while the keyboard holds the focus and stops when it leaves', async () => {
    const user = userEvent.setup();
    render(
      <>
        <PlainIconButton aria-label="Sync now">x</PlainIconButton>
        <PlainButton aria-label="Next">y</PlainButton>
      </>,
    );
    const button = screen.getByRole('button', { name: 'Sync now' });
    await user.tab();
    expect(button).toHaveFocus();
    expect(ripples(button)).toHaveLength(1);
    await user.tab();
    expect(screen.getByRole('button', { name: 'Next' })).toHaveFocus();
    // The pulse fades out; the button that just took the focus does not pulse.
    expect(ripples(screen.getByRole('button', { name: 'Next' }))).toHaveLength(0);
  });

  it.each([
    ['a press in a corner reaches the far corner', 100, 40, 0, 0, { size: Math.hypot(202, 82), left: -Math.hypot(202, 82) / 2, top: -Math.hypot(202, 82) / 2 }],
    ['a press in the middle', 100, 40, 50, 20, { size: Math.hypot(102, 42), left: 50 - Math.hypot(102, 42) / 2, top: 20 - Math.hypot(102, 42) / 2 }],
  ])('sizes its ripple so that it covers the button: %s', (_, width, height, x, y, circle) => {
    const got = rippleCircle(width, height, x, y);
    expect(got.size).toBeCloseTo(circle.size);
    expect(got.left).toBeCloseTo(circle.left);
    expect(got.top).toBeCloseTo(circle.top);
  });

  it.each([
    ['a whole even size is made odd', 24, 24, 25],
    ['another size is kept', 30, 20, Math.sqrt((2 * 30 ** 2 + 20 ** 2) / 3)],
  ])('ripples from the middle with the circle of the theme: %s', (_, width, height, size) => {
    const got = centredCircle(width, height);
    expect(got.size).toBeCloseTo(size);
    expect(got.left).toBeCloseTo(width / 2 - size / 2);
    expect(got.top).toBeCloseTo(height / 2 - size / 2);
  });
});

describe('the plain switch', () => {
  it('is a named checkbox that the pointer and the keyboard turn', async () => {
    const user = userEvent.setup();
    const changed = vi.fn();
    const { rerender } = render(<PlainSwitch checked={false} onChange={changed} label="HUD" />);
    const field = screen.getByRole('checkbox', { name: 'HUD' });
    expect(field).not.toBeChecked();
    await user.click(field);
    expect(changed).toHaveBeenCalledTimes(1);
    rerender(<PlainSwitch checked onChange={changed} label="HUD" />);
    expect(field).toBeChecked();
    await user.keyboard(' ');
    expect(changed).toHaveBeenCalledTimes(2);
  });
});
