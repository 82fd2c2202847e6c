// The goal tracker: today's hearth, winnings, streak, records, long-term goals and challenges, and
// the four-month calendar, all computed from the player's sessions under their settings.
import { Box, Chip, IconButton, LinearProgress, Paper, Tooltip, Typography } from '@mui/material';
import { useMemo, useState, type ReactNode } from 'react';
import { formatDay, formatMonth, formatNumericDay } from '../../lib/goals/dates';
import { groupedNumber, moneyText, unitOf } from '../../lib/numberText';
import { CloudDoneIcon, DollarIcon, FlameIcon, GearIcon } from './icons';
import type { TrackerSession } from '../../lib/goals/sessions';
import { HearthCalendar } from './HearthCalendar';
import { HearthSettingsDialog } from './HearthSettingsDialog';
import { trackerView, type ChallengeView, type Record_, type TrackerView } from './tracker';
import { useTrackerSettings } from './useTrackerSettings';

const PRIMARY = '#FC4C02';
const EMPTY = 'rgba(0, 0, 0, 0.06)';
const GREEN = '#409343';

// The player's own number format.
const number = (n: number, digits = 0) => groupedNumber(n, digits);

const card = { background: '#fafafa', boxShadow: 'none' } as const;

function Card({ title, icon, children, testId }: { title: string; icon?: ReactNode; children: ReactNode; testId?: string }) {
  return (
    <Paper data-testid={testId} sx={{ ...card, p: 2.5, minWidth: 0 }}>
      <Typography variant="h6" sx={{ display: 'flex', alignItems: 'center', gap: 1, mb: 1.5 }}>
        {icon}
        {title}
      </Typography>
      {children}
    </Paper>
  );
}

function Ring({ percent, children }: { percent: number; children: ReactNode }) {
  const r = 52;
  const length = 2 * Math.PI * r;
  return (
    <Box sx={{ position: 'relative', width: 120, height: 120, flex: 'none' }}>
      <svg width={120} height={120} viewBox="0 0 120 120" role="img" aria-label={`${Math.round(percent)}% of the daily goal`}>
        <circle cx={60} cy={60} r={r} fill="none" stroke={EMPTY} strokeWidth={10} />
        <circle
          data-testid="daily-ring"
          data-percent={percent}
          cx={60}
          cy={60}
          r={r}
          fill="none"
          stroke={PRIMARY}
          strokeWidth={10}
          strokeLinecap={percent > 0 ? 'round' : 'butt'}
          strokeDasharray={`${(percent / 100) * length} ${length}`}
          transform="rotate(-90 60 60)"
        />
      </svg>
      <Box sx={{ position: 'absolute', inset: 0, display: 'grid', placeContent: 'center', textAlign: 'center' }}>{children}</Box>
    </Box>
  );
}

function TodayCard({ view }: { view: TrackerView }) {
  const { blocks } = view;
  return (
    <Card title="Today's Hearth" testId="today-card">
      <Box sx={{ display: 'flex', alignItems: 'center', gap: 2 }}>
        <Ring percent={view.dailyProgress}>
          <Typography data-testid="today-hands" sx={{ fontWeight: 700, fontSize: 22, lineHeight: 1.1 }}>
            {number(view.today.hands)}
          </Typography>
          <Typography variant="body2" color="text.secondary">
            / {number(view.dailyGoal)}
          </Typography>
        </Ring>
        <Typography variant="body2" color="text.secondary">
          hands today
        </Typography>
      </Box>
      <Box data-testid="daily-blocks" data-total={blocks.total} sx={{ display: 'flex', flexWrap: 'wrap', gap: '4px', mt: 2 }}>
        {Array.from({ length: blocks.drawn }, (_, i) => (
          <Box key={i} data-filled={i < blocks.filled} sx={{ width: 14, height: 14, borderRadius: '3px', background: i < blocks.filled ? PRIMARY : EMPTY }} />
        ))}
        {blocks.total > blocks.drawn && (
          <Typography variant="caption" color="text.secondary" sx={{ lineHeight: '14px' }}>
            +{number(blocks.total - blocks.drawn)}
          </Typography>
        )}
      </Box>
    </Card>
  );
}

// Dollars unless the player's results are all in one other currency.
function WinningsCard({ view, currency }: { view: TrackerView; currency: string | null }) {
  const line = (label: string, value: number) => (
    <Typography key={label} sx={{ color: GREEN, fontWeight: 600 }}>{`${label}: ${moneyText(value, currency ?? 'USD', 'always')}`}</Typography>
  );
  return (
    <Card title="Theoretical Winnings" icon={<DollarIcon fontSize="small" />} testId="winnings-card">
      {line('Today', view.today.value)}
      {line('Week', view.week.value)}
      {line('Month', view.month.value)}
    </Card>
  );
}

function StreakCard({ view }: { view: TrackerView }) {
  const n = view.streak;
  const longest = view.records.longestStreak;
  return (
    <Card title="Current Streak" testId="streak-card">
      <Box sx={{ display: 'flex', alignItems: 'center', gap: 1 }}>
        <FlameIcon sx={{ color: n > 0 ? '#bd7000' : 'text.disabled' }} />
        <Typography data-testid="streak" sx={{ fontWeight: 700, fontSize: 20 }}>{`${n} day${n === 1 ? '' : 's'} in a row`}</Typography>
      </Box>
      {longest && <Typography variant="body2" color="text.secondary" sx={{ mt: 1 }}>{`Best ${number(longest.value)}`}</Typography>}
    </Card>
  );
}

function RecordEntry({ label, record, unit, when }: { label: string; record: Record_ | null; unit: string; when: (r: Record_) => string }) {
  return (
    <Box data-testid={`record-${label}`} data-current={record?.current ?? false}>
      <Typography variant="caption" color="text.secondary">
        {label}
      </Typography>
      <Typography sx={{ fontWeight: 700, fontSize: 18, color: record?.current ? PRIMARY : '#26262d' }}>
        {record ? `${number(record.value)} ${unitOf(record.value, unit)}` : '–'}
      </Typography>
      {record && (
        <Typography variant="caption" color="text.secondary">
          {when(record)}
        </Typography>
      )}
    </Box>
  );
}

function Records({ view }: { view: TrackerView }) {
  const { bestDay, bestWeek, bestMonth, bestSession, longestStreak } = view.records;
  const day = (r: Record_) => formatDay(r.key);
  return (
    <Card title="Records" testId="records">
      <Box sx={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(140px, 1fr))', gap: 2 }}>
        <RecordEntry label="Best day" record={bestDay} unit="hand" when={day} />
        <RecordEntry label="Best week" record={bestWeek} unit="hand" when={(r) => `Week of ${formatDay(r.key)}`} />
        <RecordEntry label="Best month" record={bestMonth} unit="hand" when={(r) => formatMonth(r.key)} />
        <RecordEntry label="Best session" record={bestSession} unit="hand" when={day} />
        <RecordEntry label="Longest streak" record={longestStreak} unit="day" when={day} />
      </Box>
    </Card>
  );
}

function Bar({ value, height, color, opacity = 1 }: { value: number; height: number; color: string; opacity?: number }) {
  return (
    <LinearProgress
      variant="determinate"
      value={value}
      sx={{ height, borderRadius: height / 2, opacity, backgroundColor: EMPTY, '& .MuiLinearProgress-bar': { backgroundColor: color } }}
    />
  );
}

function challengeText({ challenge, current }: ChallengeView): string {
  const { startDate, endDate } = challenge;
  const dates = startDate || endDate ? ` (${startDate ? formatNumericDay(startDate) : '…'} → ${endDate ? formatNumericDay(endDate) : '…'})` : '';
  const amount = challenge.type === 'hours' ? number(current, 1) : number(current);
  return `${challenge.name}${dates} — ${amount} / ${number(challenge.target)} ${unitOf(challenge.target, challenge.type.slice(0, -1), challenge.type)}`;
}

function LongTerm({ view, goals }: { view: TrackerView; goals: Array<{ label: string; hands: number; hours: number; goalHands: number; goalHours: number }> }) {
  return (
    <Card title="Long Term — Goals & Challenges" testId="long-term">
      <Box sx={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fit, minmax(180px, 1fr))', gap: 2, mb: 2 }}>
        {goals.map((g) => (
          <Box key={g.label} data-testid={`goal-${g.label}`}>
            <Typography sx={{ fontWeight: 600, mb: 0.5 }}>{g.label}</Typography>
            <Typography variant="body2">{`Hands — ${number(g.hands)} / ${number(g.goalHands)}`}</Typography>
            <Bar value={g.goalHands > 0 ? Math.min(100, (g.hands / g.goalHands) * 100) : 0} height={8} color={PRIMARY} />
            <Typography variant="body2" sx={{ mt: 1 }}>{`Hours — ${g.hours.toFixed(1)}h / ${number(g.goalHours)}h`}</Typography>
            <Bar value={g.goalHours > 0 ? Math.min(100, (g.hours / g.goalHours) * 100) : 0} height={8} color="#b17207" />
          </Box>
        ))}
      </Box>
      {view.challenges.map((c) => (
        <Box key={c.challenge.id} data-testid="challenge" sx={{ mb: 1.5 }}>
          <Box sx={{ display: 'flex', alignItems: 'center', gap: 1, mb: 0.5 }}>
            <Typography variant="body2">{challengeText(c)}</Typography>
            {c.status === 'upcoming' && <Chip size="small" label="Upcoming" sx={{ color: 'info.main', background: 'rgba(33, 150, 243, 0.1)' }} />}
            {c.status === 'ended' && <Chip size="small" label="Ended" sx={{ color: 'text.secondary', background: 'rgba(0, 0, 0, 0.04)' }} />}
          </Box>
          <Bar value={c.progress} height={10} color={c.status === 'upcoming' ? '#367ff6' : '#1a9547'} opacity={c.status === 'ended' ? 0.5 : 1} />
        </Box>
      ))}
    </Card>
  );
}

const systemNow = () => new Date();

export function GoalTracker({
  sessions,
  currency = null,
  now = systemNow,
}: {
  sessions: TrackerSession[] | null;
  /** The currency of the results; null with none or several. */
  currency?: string | null;
  now?: () => Date;
}) {
  const { settings, reachable, save } = useTrackerSettings();
  const [editing, setEditing] = useState(false);
  const view = useMemo(() => (settings && sessions ? trackerView(sessions, settings, now()) : null), [settings, sessions, now]);

  if (!settings) return <Typography color="text.secondary">Loading…</Typography>;
  if (!reachable) {
    return (
      <Paper data-testid="hearth-unreachable" sx={{ ...card, background: 'rgba(239, 68, 68, 0.05)', maxWidth: 720 }}>
        <Typography variant="h6">Hearthlog requires DB sync</Typography>
        <Typography variant="body2" sx={{ mt: 1 }}>
          Sign in and ensure Supabase is reachable. Local-only mode is disabled by design.
        </Typography>
      </Paper>
    );
  }

  const goals = view && [
    { label: 'Week', ...view.week, goalHands: settings.weekly_goal_hands, goalHours: settings.weekly_goal_hours },
    { label: 'Month', ...view.month, goalHands: settings.monthly_goal_hands, goalHours: settings.monthly_goal_hours },
    { label: 'Year', ...view.year, goalHands: settings.yearly_goal_hands, goalHours: settings.yearly_goal_hours },
  ];

  return (
    <Box data-testid="goal-tracker" sx={{ display: 'flex', flexDirection: 'column', gap: 2 }}>
      <Box sx={{ display: 'flex', alignItems: 'center', gap: 1.5 }}>
        <Typography variant="h4" component="h1" sx={{ fontWeight: 700 }}>
          Hearthlog
        </Typography>
        <Tooltip title="Data saved online (Supabase)">
          <Typography data-testid="hearth-online" sx={{ display: 'flex', alignItems: 'center', gap: 0.5, color: 'success.main', fontSize: 13 }}>
            <CloudDoneIcon fontSize="small" /> Online
          </Typography>
        </Tooltip>
        <Tooltip title="Settings">
          <IconButton aria-label="Settings" onClick={() => setEditing(true)}>
            <GearIcon fontSize="small" />
          </IconButton>
        </Tooltip>
      </Box>
      {view && goals && (
        <>
          <Box sx={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fit, minmax(240px, 1fr))', gap: 2 }}>
            <TodayCard view={view} />
            <WinningsCard view={view} currency={currency} />
            <StreakCard view={view} />
          </Box>
          <Records view={view} />
          <LongTerm view={view} goals={goals} />
          <Card title="Calendar (intensity = % of the daily goal)" testId="calendar">
            <HearthCalendar months={view.calendar} />
          </Card>
        </>
      )}
      {editing && (
        <HearthSettingsDialog
          settings={settings}
          onCancel={() => setEditing(false)}
          onSave={(next) => {
            setEditing(false);
            save(next);
          }}
        />
      )}
    </Box>
  );
}
