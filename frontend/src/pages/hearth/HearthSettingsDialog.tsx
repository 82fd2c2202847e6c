// "Goals & challenges": edits a copy of the settings; Save hands the copy back, Cancel drops it.
import {
  Box,
  Button,
  Dialog,
  DialogActions,
  DialogContent,
  DialogTitle,
  MenuItem,
  TextField,
  ToggleButton,
  ToggleButtonGroup,
  Tooltip,
  Typography,
} from '@mui/material';
import { useState, type ReactNode } from 'react';
import { newChallenge, type Challenge, type TrackerSettings } from '../../lib/goals/settings';
import { DateField } from '../../ui/DateField';

type GoalKey = Exclude<keyof TrackerSettings, 'theoretical_value' | 'hearth_schedule' | 'micro_goal_size' | 'micro_goal_size_hours' | 'challenges'>;

const DAYS = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'];

/** A whole number of at least `min`; anything unreadable becomes 0 (then the minimum). */
export const wholeNumber = (text: string, min = 0) => {
  const n = Math.trunc(Number(text));
  return Math.max(min, Number.isFinite(n) ? n : 0);
};
/** Any decimal; unreadable becomes 0. */
export const decimal = (text: string) => {
  const n = Number(text);
  return Number.isFinite(n) ? n : 0;
};

function Section({ title, tooltip, children }: { title: string; tooltip?: string; children: ReactNode }) {
  const heading = (
    <Typography variant="subtitle2" sx={{ fontWeight: 600, mb: 1 }}>
      {title}
    </Typography>
  );
  return (
    <Box sx={{ mb: 3 }}>
      {tooltip ? <Tooltip title={tooltip}>{heading}</Tooltip> : heading}
      {children}
    </Box>
  );
}

export function HearthSettingsDialog({
  settings,
  onCancel,
  onSave,
}: {
  settings: TrackerSettings;
  onCancel: () => void;
  onSave: (s: TrackerSettings) => void;
}) {
  const [draft, setDraft] = useState<TrackerSettings>(() => structuredClone(settings));
  const set = (change: (d: TrackerSettings) => void) =>
    setDraft((d) => {
      const next = structuredClone(d);
      change(next);
      return next;
    });
  const setChallenge = (i: number, change: (c: Challenge) => void) => set((d) => change(d.challenges[i]));

  const goalField = (label: string, key: GoalKey, unit: 'hands' | 'hours') => (
    <TextField
      size="small"
      type="number"
      value={draft[key]}
      slotProps={{ htmlInput: { min: 0, step: 1, 'aria-label': `${label} goal (${unit})` } }}
      onChange={(e) => set((d) => (d[key] = wholeNumber(e.target.value)))}
    />
  );
  const value = draft.theoretical_value;
  const perHand = value.mode === 'per_hand';
  const blockMinutes = draft.micro_goal_size.type === 'minutes';

  return (
    <Dialog open onClose={onCancel} maxWidth={false} slotProps={{ paper: { sx: { width: 'min(860px, 92vw)', maxHeight: '90vh' } } }}>
      <DialogTitle>Goals &amp; challenges</DialogTitle>
      <DialogContent dividers>
        <Section title="Goals">
          <Box sx={{ display: 'grid', gridTemplateColumns: 'auto 1fr 1fr', gap: 1, alignItems: 'center' }}>
            <span />
            <Typography variant="caption">Hands</Typography>
            <Typography variant="caption">Hours</Typography>
            <Typography variant="body2">Daily</Typography>
            {goalField('Daily', 'daily_goal_hands', 'hands')}
            <span />
            <Typography variant="body2">Weekly</Typography>
            {goalField('Weekly', 'weekly_goal_hands', 'hands')}
            {goalField('Weekly', 'weekly_goal_hours', 'hours')}
            <Typography variant="body2">Monthly</Typography>
            {goalField('Monthly', 'monthly_goal_hands', 'hands')}
            {goalField('Monthly', 'monthly_goal_hours', 'hours')}
            <Typography variant="body2">Yearly</Typography>
            {goalField('Yearly', 'yearly_goal_hands', 'hands')}
            {goalField('Yearly', 'yearly_goal_hours', 'hours')}
          </Box>
        </Section>
        <Section title="Value" tooltip="Drives the winnings shown">
          <Box sx={{ display: 'flex', gap: 2, alignItems: 'center', flexWrap: 'wrap' }}>
            <ToggleButtonGroup
              size="small"
              exclusive
              value={value.mode}
              onChange={(_, mode: TrackerSettings['theoretical_value']['mode'] | null) => mode && set((d) => (d.theoretical_value.mode = mode))}
            >
              <ToggleButton value="per_hand">Per hand</ToggleButton>
              <ToggleButton value="per_hour">Per hour</ToggleButton>
            </ToggleButtonGroup>
            <TextField
              size="small"
              type="number"
              label={perHand ? 'Value per hand' : 'Value per hour'}
              value={perHand ? value.valuePerHand : value.valuePerHour}
              slotProps={{ htmlInput: { step: 'any' }, input: { endAdornment: '$' } }}
              onChange={(e) =>
                set((d) => {
                  if (perHand) d.theoretical_value.valuePerHand = decimal(e.target.value);
                  else d.theoretical_value.valuePerHour = decimal(e.target.value);
                })
              }
            />
          </Box>
        </Section>
        <Section title="Active days">
          <Box sx={{ display: 'flex', gap: 1, flexWrap: 'wrap' }}>
            {DAYS.map((day, i) => (
              <Button
                key={day}
                size="small"
                variant={draft.hearth_schedule[i] ? 'contained' : 'outlined'}
                aria-pressed={draft.hearth_schedule[i]}
                onClick={() => set((d) => (d.hearth_schedule[i] = !d.hearth_schedule[i]))}
                sx={{ borderRadius: 999, minWidth: 56 }}
              >
                {day}
              </Button>
            ))}
          </Box>
        </Section>
        <Section title="Micro-goals">
          <Box sx={{ display: 'flex', gap: 2, alignItems: 'center', flexWrap: 'wrap' }}>
            <ToggleButtonGroup
              size="small"
              exclusive
              value={draft.micro_goal_size.type}
              onChange={(_, type: TrackerSettings['micro_goal_size']['type'] | null) => type && set((d) => (d.micro_goal_size.type = type))}
            >
              <ToggleButton value="hands">Hands</ToggleButton>
              <ToggleButton value="minutes">Minutes</ToggleButton>
            </ToggleButtonGroup>
            <TextField
              size="small"
              type="number"
              label={blockMinutes ? 'Minutes per block' : 'Hands per block'}
              value={draft.micro_goal_size.value}
              slotProps={{ htmlInput: { min: 1, step: 1 } }}
              onChange={(e) => set((d) => (d.micro_goal_size.value = wholeNumber(e.target.value, 1)))}
            />
            <TextField
              size="small"
              type="number"
              label="Hours per block"
              value={draft.micro_goal_size_hours}
              slotProps={{ htmlInput: { min: 0.1, step: 0.1 } }}
              onChange={(e) => set((d) => (d.micro_goal_size_hours = Math.max(0.1, decimal(e.target.value))))}
            />
          </Box>
        </Section>
        <Section title="Challenges">
          {draft.challenges.map((c, i) => (
            <Box
              key={c.id}
              data-testid="challenge-row"
              sx={{ display: 'flex', gap: 1, flexWrap: 'wrap', alignItems: 'center', background: '#f1f1f1', borderRadius: 1, p: 1, mb: 1 }}
            >
              <TextField size="small" label="Name" value={c.name} onChange={(e) => setChallenge(i, (x) => (x.name = e.target.value))} />
              <TextField
                size="small"
                select
                label="Type"
                value={c.type}
                onChange={(e) => setChallenge(i, (x) => (x.type = e.target.value === 'hours' ? 'hours' : 'hands'))}
                sx={{ minWidth: 100 }}
              >
                <MenuItem value="hands">Hands</MenuItem>
                <MenuItem value="hours">Hours</MenuItem>
              </TextField>
              <TextField
                size="small"
                type="number"
                label="Target"
                value={c.target}
                slotProps={{ htmlInput: { min: 1, step: 1 } }}
                onChange={(e) => setChallenge(i, (x) => (x.target = wholeNumber(e.target.value, 1)))}
              />
              {/* An unset bound is an empty field with its placeholder (a native date field shows today). */}
              {(['startDate', 'endDate'] as const).map((bound) => (
                <Box key={bound} sx={{ width: 180 }}>
                  <DateField
                    label={bound === 'startDate' ? 'Start' : 'End'}
                    value={c[bound] ?? null}
                    onCommit={(value) => {
                      setChallenge(i, (x) => {
                        if (value !== null) x[bound] = value;
                        else delete x[bound];
                      });
                      return true;
                    }}
                  />
                </Box>
              ))}
              <Button size="small" color="error" onClick={() => set((d) => d.challenges.splice(i, 1))}>
                Remove
              </Button>
            </Box>
          ))}
          <Button size="small" variant="outlined" onClick={() => set((d) => d.challenges.push(newChallenge(Date.now())))}>
            Add a challenge
          </Button>
        </Section>
      </DialogContent>
      <DialogActions>
        <Button onClick={onCancel}>Cancel</Button>
        <Button variant="contained" onClick={() => onSave(draft)}>
          Save
        </Button>
      </DialogActions>
    </Dialog>
  );
}
