import { describe, expect, it } from 'vitest';
import { actionLabel, asHotkeyRows, capturePress, displayKey, isSuperKey, type KeyPress } from './hotkeys';

describe('the display form of an accelerator', () => {
  it.each([
    ['Ctrl+Alt+ArrowRight', 'Ctrl+Alt+→'],
    ['Ctrl+Alt+Shift+ArrowLeft', 'Ctrl+Alt+Shift+←'],
    ['Ctrl+Alt+ArrowUp', 'Ctrl+Alt+↑'],
    ['Ctrl+Alt+ArrowDown', 'Ctrl+Alt+↓'],
    ['Ctrl+Alt+KeyU', 'Ctrl+Alt+U'],
    ['Shift+Digit1', 'Shift+1'],
    ['Numpad7', 'Num 7'],
    ['Alt+NumpadAdd', 'Alt+Num Add'],
    ['F9', 'F9'],
    ['Ctrl+Alt+PageDown', 'Ctrl+Alt+PageDown'],
    ['Super+Space', 'Super+Space'],
    ['', ''],
  ])('%s shows as %s', (text, shown) => {
    expect(displayKey(text)).toBe(shown);
  });
});

describe('action labels', () => {
  it.each([
    ['mark', 'Mark hand'],
    ['next_slot', 'Next slot'],
    ['prev_free', 'Previous free slot'],
    ['next_in_stack', 'Next in stack'],
    ['urgent', 'Urgent table'],
    ['place', 'Place tables'],
    ['hud', 'Show / hide HUD'],
    ['call', 'Check / Call'],
    ['raise', 'Bet / Raise'],
    ['size_1', 'Size button 1'],
    ['size_8', 'Size button 8'],
    ['zoom_in', 'zoom_in'],
    ['toString', 'toString'],
  ])('%s reads %s', (action, label) => {
    expect(actionLabel(action)).toBe(label);
  });
});

const press = (key: string, code: string, held: Partial<KeyPress> = {}): KeyPress => ({
  key,
  code,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  metaKey: false,
  ...held,
});

describe('capturing a key press', () => {
  it.each<[string, KeyPress, ReturnType<typeof capturePress>]>([
    ['Ctrl alone waits', press('Control', 'ControlLeft', { ctrlKey: true }), { kind: 'wait' }],
    ['Alt alone waits', press('Alt', 'AltLeft', { ctrlKey: true, altKey: true }), { kind: 'wait' }],
    ['Shift alone waits', press('Shift', 'ShiftRight', { shiftKey: true }), { kind: 'wait' }],
    ['the Windows key alone waits', press('Meta', 'MetaLeft', { metaKey: true }), { kind: 'wait' }],
    ['AltGr alone waits', press('AltGraph', 'AltRight'), { kind: 'wait' }],
    ['Escape changes nothing', press('Escape', 'Escape'), { kind: 'keep' }],
    ['Escape with Ctrl changes nothing', press('Escape', 'Escape', { ctrlKey: true }), { kind: 'keep' }],
    ['Backspace unbinds', press('Backspace', 'Backspace'), { kind: 'set', text: '' }],
    ['Delete unbinds', press('Delete', 'Delete', { ctrlKey: true }), { kind: 'set', text: '' }],
    ['a plain key is its code', press('F8', 'F8'), { kind: 'set', text: 'F8' }],
    ['Ctrl, Alt and a letter', press('u', 'KeyU', { ctrlKey: true, altKey: true }), { kind: 'set', text: 'Ctrl+Alt+KeyU' }],
    [
      'the modifiers in their fixed order',
      press('F8', 'F8', { metaKey: true, shiftKey: true, altKey: true, ctrlKey: true }),
      { kind: 'set', text: 'Ctrl+Alt+Shift+Super+F8' },
    ],
    ['the code, not the character', press('!', 'Digit1', { shiftKey: true }), { kind: 'set', text: 'Shift+Digit1' }],
    ['a key pad digit', press('7', 'Numpad7'), { kind: 'set', text: 'Numpad7' }],
    ['an empty code changes nothing', press('a', '', { ctrlKey: true }), { kind: 'keep' }],
    ['an unidentified code changes nothing', press('Unidentified', 'Unidentified'), { kind: 'keep' }],
    ['the Windows key alone as the web view names it waits', press('Super', 'OSLeft'), { kind: 'wait' }],
    ['the Windows key alone under its older name waits', press('OS', 'OSRight'), { kind: 'wait' }],
  ])('%s', (_, event, capture) => {
    expect(capturePress(event)).toEqual(capture);
  });

  it('adds Super when the Windows key is held but not reported as a modifier', () => {
    expect(capturePress(press('F8', 'F8', { ctrlKey: true }), true)).toEqual({ kind: 'set', text: 'Ctrl+Super+F8' });
    expect(capturePress(press('Escape', 'Escape'), true)).toEqual({ kind: 'keep' });
  });

  it.each([
    ['Super', 'OSLeft', true],
    ['Meta', 'MetaRight', true],
    ['Unidentified', 'OSRight', true],
    ['Alt', 'AltLeft', false],
    ['o', 'KeyO', false],
  ])('knows %s (%s) as the Windows key: %s', (key, code, expected) => {
    expect(isSuperKey({ key, code })).toBe(expected);
  });
});

describe('reading the hotkey rows', () => {
  const row = { action: 'mark', key: 'F9', default: 'F9', error: null };

  it('reads rows of the right shape, errors included', () => {
    expect(asHotkeyRows([row, { ...row, action: 'call', key: 'Escape', default: '', error: 'refused' }])).toEqual([
      row,
      { action: 'call', key: 'Escape', default: '', error: 'refused' },
    ]);
    expect(asHotkeyRows([])).toEqual([]);
  });

  it.each<[string, unknown]>([
    ['no list', { rows: [row] }],
    ['a row without default', [{ action: 'mark', key: 'F9', error: null }]],
    ['a row without error', [{ action: 'mark', key: 'F9', default: 'F9' }]],
    ['an error that is no text', [{ ...row, error: 3 }]],
    ['a key that is no text', [{ ...row, key: null }]],
    ['a row that is no object', [row, 'fold']],
  ])('refuses %s', (_, reply) => {
    expect(asHotkeyRows(reply)).toBeNull();
  });
});
