// A date field that hands on only a date the player finished: typed whole and confirmed by Enter
// or by leaving the field, or picked in its calendar. The field passes through many dates while a
// date is typed digit by digit (the "1" of "15" is the 1st; the year 2027 passes through 0002,
// 0020 and 0202); none of them is handed on. An empty field with its placeholder means no date.
import { AdapterDayjs } from '@mui/x-date-pickers/AdapterDayjs';
import { DesktopDatePicker } from '@mui/x-date-pickers/DesktopDatePicker';
import { LocalizationProvider } from '@mui/x-date-pickers/LocalizationProvider';
import dayjs, { type Dayjs } from 'dayjs';
import { useRef, useState, type KeyboardEvent } from 'react';
import { isWholeDate } from '../lib/period';

const FORMAT = 'YYYY-MM-DD';
export const NOT_WHOLE = 'Type the whole date: a four-digit year, the month and the day.';

const dayOf = (text: string | null) => (text === null ? null : dayjs(text, FORMAT));

export interface DateFieldProps {
  label: string;
  /** The date held (yyyy-mm-dd), or null for none. */
  value: string | null;
  /** A date the player finished, again or not (null: the field is empty); answers whether it was taken. */
  onCommit: (value: string | null) => boolean;
  name?: string;
  /** Popper inside the field's own tree (a list that closes when the pointer leaves it). */
  inPlace?: boolean;
  size?: 'small' | 'medium';
}

export function DateField({ label, value, onCommit, name, inPlace = false, size = 'small' }: DateFieldProps) {
  const [draft, setDraft] = useState<Dayjs | null>(() => dayOf(value));
  const [held, setHeld] = useState(value);
  const [problem, setProblem] = useState<string | null>(null);
  const typed = useRef(draft);
  // A date taken elsewhere (or a new one from the owner) replaces what the field shows.
  if (held !== value) {
    setHeld(value);
    setDraft(dayOf(value));
    typed.current = dayOf(value);
  }

  /** Hands the date shown on when it is whole; whether it was taken. */
  const commit = (day: Dayjs | null): boolean => {
    if (day === null) {
      setProblem(null);
      return onCommit(null);
    }
    const text = day.isValid() ? day.format(FORMAT) : '';
    if (!isWholeDate(text)) {
      setProblem(NOT_WHOLE);
      return false;
    }
    setProblem(null);
    return onCommit(text);
  };

  return (
    <LocalizationProvider dateAdapter={AdapterDayjs}>
      <DesktopDatePicker
        label={label}
        value={draft}
        format={FORMAT}
        onChange={(next) => {
          typed.current = next;
          setDraft(next);
        }}
        // Only a day picked in the calendar: every typed change is "accepted" too.
        onAccept={(next, context) => {
          if (context.source === 'view') commit(next);
        }}
        slotProps={{
          textField: {
            size,
            name,
            error: problem !== null,
            helperText: problem,
            // The empty field shows its placeholder rather than only its label.
            slotProps: { inputLabel: { shrink: true } },
            onKeyDown: (event: KeyboardEvent) => {
              if (event.key !== 'Enter') return;
              // Kept from the lists around it (Enter closes them) while the date is not taken.
              if (!commit(typed.current)) event.preventDefault();
            },
            onBlur: () => void commit(typed.current),
          },
          ...(inPlace ? { popper: { disablePortal: true } } : {}),
        }}
      />
    </LocalizationProvider>
  );
}
