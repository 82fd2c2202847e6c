// The hotkey rows as the program answers them, their labels and display form, and the capture of
// a new accelerator from a key press.

export interface HotkeyRow {
  action: string;
  /** The accelerator in force ("Ctrl+Alt+KeyU"); "" when unbound. */
  key: string;
  default: string;
  /** Why the accelerator could not be bound, or null. */
  error: string | null;
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);

/** The rows, or null when the reply has not their shape. */
export function asHotkeyRows(value: unknown): HotkeyRow[] | null {
  if (!Array.isArray(value)) return null;
  const rows: HotkeyRow[] = [];
  for (const row of value) {
    if (!isObject(row) || typeof row.action !== 'string' || typeof row.key !== 'string' || typeof row.default !== 'string') {
      return null;
    }
    if (row.error !== null && typeof row.error !== 'string') return null;
    rows.push({ action: row.action, key: row.key, default: row.default, error: row.error });
  }
  return rows;
}

const LABELS: Record<string, string> = {
  mark: 'Mark hand',
  next_slot: 'Next slot',
  prev_slot: 'Previous slot',
  next_free: 'Next free slot',
  prev_free: 'Previous free slot',
  next_table: 'Next table',
  prev_table: 'Previous table',
  next_in_stack: 'Next in stack',
  prev_in_stack: 'Previous in stack',
  urgent: 'Urgent table',
  place: 'Place tables',
  hud: 'Show / hide HUD',
  fold: 'Fold',
  call: 'Check / Call',
  raise: 'Bet / Raise',
};

export const isSizeButton = (action: string) => action.startsWith('size_');

/** The action's label; an action the page does not know shows its own name. */
export function actionLabel(action: string): string {
  if (Object.hasOwn(LABELS, action)) return LABELS[action];
  if (isSizeButton(action)) return `Size button ${action.slice('size_'.length)}`;
  return action;
}

/** Actions that press one of the table's own buttons. */
export const isTableButton = (action: string) => action === 'fold' || action === 'call' || action === 'raise' || isSizeButton(action);

/** Rows that always begin a new line of their card. */
export const startsLine = (action: string) => action === 'next_slot' || action === 'size_1';

const ARROWS: Record<string, string> = { ArrowRight: '→', ArrowLeft: '←', ArrowUp: '↑', ArrowDown: '↓' };

/** How an accelerator is shown: "Ctrl+Alt+ArrowRight" as Ctrl+Alt+→, "Numpad7" as Num 7. */
export function displayKey(text: string): string {
  return text
    .split('+')
    .map((part) => {
      if (Object.hasOwn(ARROWS, part)) return ARROWS[part];
      let shown = part;
      if (shown.startsWith('Key')) shown = shown.slice(3);
      if (shown.startsWith('Digit')) shown = shown.slice(5);
      if (shown.startsWith('Numpad')) shown = `Num ${shown.slice(6)}`;
      return shown;
    })
    .join('+');
}

/** The map sent and stored: every row's action to its accelerator. */
export const keysOf = (rows: readonly HotkeyRow[]): Record<string, string> => Object.fromEntries(rows.map((row) => [row.action, row.key]));

export interface KeyPress {
  key: string;
  code: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

/** What a press does to a listening field: nothing yet, end without a change, or a new accelerator. */
export type Capture = { kind: 'wait' } | { kind: 'keep' } | { kind: 'set'; text: string };

// WebKitGTK names the Windows key "Super" (code "OSLeft"/"OSRight") and reports it neither as
// metaKey nor through getModifierState while held: a lone press of it is a modifier like Meta, and
// whether it is held is followed from its own presses and releases.
const SUPER_KEYS = new Set(['Meta', 'Super', 'OS', 'Hyper']);
const MODIFIER_KEYS = new Set(['Control', 'Alt', 'Shift', 'AltGraph', ...SUPER_KEYS]);

/** A press or release of the Windows key, however the web view names it. */
export const isSuperKey = (press: Pick<KeyPress, 'key' | 'code'>) => SUPER_KEYS.has(press.key) || /^(OS|Meta|Super)(Left|Right)$/.test(press.code);

/** `superHeld`: the Windows key went down while listening and has not come up since. */
export function capturePress(press: KeyPress, superHeld = false): Capture {
  if (MODIFIER_KEYS.has(press.key)) return { kind: 'wait' };
  if (press.key === 'Escape') return { kind: 'keep' };
  if (press.key === 'Backspace' || press.key === 'Delete') return { kind: 'set', text: '' };
  // A key the keyboard layer cannot name would become an accelerator nobody can bind or read
  // back; it ends the listening like Escape instead of unbinding the action.
  if (press.code === '' || press.code === 'Unidentified') return { kind: 'keep' };
  const words = [press.ctrlKey && 'Ctrl', press.altKey && 'Alt', press.shiftKey && 'Shift', (press.metaKey || superHeld) && 'Super'];
  return { kind: 'set', text: [...words.filter((w): w is string => w !== false), press.code].join('+') };
}
