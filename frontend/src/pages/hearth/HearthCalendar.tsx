// The four-month calendar's months: a cell per day coloured by the share of the daily goal met, and one
// tooltip for them all that follows the pointer from day to day. Each day is a plain element (a
// hundred tooltips and styled boxes took longer to draw than everything else on the page).
import { Tooltip, Typography } from '@mui/material';
import { useState, type SyntheticEvent } from 'react';
import { formatLongMonth } from '../../lib/goals/dates';
import { unitOf } from '../../lib/numberText';
import styles from './calendar.module.css';
import type { CalendarDay, CalendarMonth } from './tracker';

function cellColour(percent: number, off: boolean): string {
  if (off) return 'repeating-linear-gradient(45deg, rgba(0, 0, 0, 0.03) 0 3px, rgba(0, 0, 0, 0.08) 3px 4px)';
  if (percent <= 0) return 'rgba(0, 0, 0, 0.05)';
  return `rgba(168, 85, 247, ${0.2 + (percent / 100) * 0.8})`;
}

const dayText = (d: CalendarDay) => `${d.date}: ${d.hands} ${unitOf(d.hands, 'hand')}, ${d.hours.toFixed(1)}h${d.off ? ' (OFF)' : ''}`;

export function HearthCalendar({ months }: { months: CalendarMonth[] }) {
  const [pointed, setPointed] = useState<HTMLElement | null>(null);
  const point = (event: SyntheticEvent) => {
    const day = event.target instanceof Element ? event.target.closest<HTMLElement>('[data-date]') : null;
    if (day !== pointed) setPointed(day);
  };
  return (
    <Tooltip
      open={pointed !== null}
      title={pointed?.getAttribute('aria-label') ?? ''}
      describeChild
      disableHoverListener
      disableFocusListener
      disableTouchListener
      slotProps={{ popper: { anchorEl: pointed } }}
    >
      <div onMouseOver={point} onFocus={point} onMouseLeave={() => setPointed(null)} onBlur={() => setPointed(null)}>
        {months.map((m) => (
          <div key={m.month} style={{ marginBottom: 12 }}>
            <Typography variant="body2" sx={{ fontWeight: 600, mb: 0.5 }}>
              {formatLongMonth(m.month)}
            </Typography>
            <div className={styles.month} style={{ gridTemplateColumns: `repeat(${m.daysInMonth}, 1fr)` }}>
              {m.days.map((d) => (
                <div
                  key={d.date}
                  data-testid="calendar-day"
                  data-date={d.date}
                  role="img"
                  aria-label={dayText(d)}
                  className={styles.day}
                  style={{ background: cellColour(d.percent, d.off) }}
                />
              ))}
            </div>
          </div>
        ))}
      </div>
    </Tooltip>
  );
}
