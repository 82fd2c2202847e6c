// The arrows of a list that opens from a button: Down and Up move the focus from option to option
// (Home and End to the first and last), Up from the first goes back to the button. Only a press on
// an option counts: fields inside the list keep their arrows.
import type { KeyboardEvent } from 'react';

/** The list's options that can take the focus, in order. */
export function listOptions(list: HTMLElement | null, option: string): HTMLElement[] {
  if (!list) return [];
  return [...list.querySelectorAll<HTMLElement>(option)].filter((e) => !e.matches(':disabled, [aria-disabled="true"]'));
}

/**
 * Moves the focus for an arrow pressed on one of the list's options (matched by the `option`
 * selector); `button` takes it back above the first. Whether the press was taken.
 */
export function moveAmongOptions(event: KeyboardEvent, list: HTMLElement | null, option: string, button: HTMLElement | null): boolean {
  if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return false;
  const target = event.target as HTMLElement;
  if (!target.matches(option)) return false;
  const options = listOptions(list, option);
  const at = options.indexOf(target);
  if (at < 0) return false;
  let next: HTMLElement | null | undefined;
  if (event.key === 'ArrowDown') next = options[Math.min(at + 1, options.length - 1)];
  else if (event.key === 'ArrowUp') next = at === 0 ? button : options[at - 1];
  else if (event.key === 'Home') next = options[0];
  else if (event.key === 'End') next = options.at(-1);
  else return false;
  event.preventDefault();
  next?.focus();
  return true;
}
