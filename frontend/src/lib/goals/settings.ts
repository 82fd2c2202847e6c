// The player's goal-tracker settings: defaults, and how any stored payload is read back into them.
export type ValueMode = 'per_hand' | 'per_hour';
export type ChallengeType = 'hands' | 'hours';

export interface Challenge {
  id: string;
  name: string;
  type: ChallengeType;
  target: number;
  /** Calendar dates (yyyy-mm-dd), both ends included; absent: no bound. */
  startDate?: string;
  endDate?: string;
}

export interface TrackerSettings {
  daily_goal_hands: number;
  weekly_goal_hands: number;
  weekly_goal_hours: number;
  monthly_goal_hands: number;
  monthly_goal_hours: number;
  yearly_goal_hands: number;
  yearly_goal_hours: number;
  theoretical_value: { mode: ValueMode; valuePerHand: number; valuePerHour: number };
  /** Active days of the week, Monday first; the others are days off. */
  hearth_schedule: boolean[];
  micro_goal_size: { type: 'hands' | 'minutes'; value: number };
  micro_goal_size_hours: number;
  challenges: Challenge[];
}

export const DEFAULT_SETTINGS: TrackerSettings = {
  daily_goal_hands: 2000,
  weekly_goal_hands: 12500,
  weekly_goal_hours: 25,
  monthly_goal_hands: 50000,
  monthly_goal_hours: 100,
  yearly_goal_hands: 600000,
  yearly_goal_hours: 1200,
  theoretical_value: { mode: 'per_hand', valuePerHand: 0.05, valuePerHour: 50 },
  hearth_schedule: [true, true, true, true, true, false, false],
  micro_goal_size: { type: 'hands', value: 500 },
  micro_goal_size_hours: 0.5,
  challenges: [{ id: '1m-hands', name: '1M Hands', type: 'hands', target: 1000000 }],
};

/** The block size used when the stored one is of no use (not hands, or not a number of at least 1). */
export const FALLBACK_BLOCK = 500;

export const defaultSettings = (): TrackerSettings => structuredClone(DEFAULT_SETTINGS);

const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const DATE = /^\d{4}-\d{2}-\d{2}$/;

/** A goal: a finite number of at least 0, else the default. */
const goal = (v: unknown, fallback: number) => (finite(v) && v >= 0 ? v : fallback);

function readChallenge(v: unknown, index: number): Challenge | null {
  if (!isObject(v)) return null;
  const challenge: Challenge = {
    id: typeof v.id === 'string' && v.id !== '' ? v.id : `challenge-${index}`,
    name: typeof v.name === 'string' ? v.name : '',
    type: v.type === 'hours' ? 'hours' : 'hands',
    target: goal(v.target, 0),
  };
  if (typeof v.startDate === 'string' && DATE.test(v.startDate)) challenge.startDate = v.startDate;
  if (typeof v.endDate === 'string' && DATE.test(v.endDate)) challenge.endDate = v.endDate;
  return challenge;
}

/**
 * Reads a stored payload: anything that is not an object gives the defaults; otherwise each field
 * that is present and of use overlays its default, field by field inside the nested records.
 */
export function normaliseSettings(payload: unknown): TrackerSettings {
  const s = defaultSettings();
  if (!isObject(payload)) return s;
  const p = payload;
  s.daily_goal_hands = goal(p.daily_goal_hands, s.daily_goal_hands);
  s.weekly_goal_hands = goal(p.weekly_goal_hands, s.weekly_goal_hands);
  s.weekly_goal_hours = goal(p.weekly_goal_hours, s.weekly_goal_hours);
  s.monthly_goal_hands = goal(p.monthly_goal_hands, s.monthly_goal_hands);
  s.monthly_goal_hours = goal(p.monthly_goal_hours, s.monthly_goal_hours);
  s.yearly_goal_hands = goal(p.yearly_goal_hands, s.yearly_goal_hands);
  s.yearly_goal_hours = goal(p.yearly_goal_hours, s.yearly_goal_hours);
  if (isObject(p.theoretical_value)) {
    const t = p.theoretical_value;
    if (t.mode === 'per_hand' || t.mode === 'per_hour') s.theoretical_value.mode = t.mode;
    if (finite(t.valuePerHand)) s.theoretical_value.valuePerHand = t.valuePerHand;
    if (finite(t.valuePerHour)) s.theoretical_value.valuePerHour = t.valuePerHour;
  }
  if (Array.isArray(p.hearth_schedule) && p.hearth_schedule.length === 7) {
    s.hearth_schedule = p.hearth_schedule.map((day, i) => (typeof day === 'boolean' ? day : DEFAULT_SETTINGS.hearth_schedule[i]));
  }
  if (isObject(p.micro_goal_size)) {
    const m = p.micro_goal_size;
    if (m.type === 'hands' || m.type === 'minutes') s.micro_goal_size.type = m.type;
    if (finite(m.value)) s.micro_goal_size.value = m.value;
  }
  if (finite(p.micro_goal_size_hours)) s.micro_goal_size_hours = p.micro_goal_size_hours;
  if (Array.isArray(p.challenges)) {
    s.challenges = p.challenges.map(readChallenge).filter((c): c is Challenge => c !== null);
  }
  return s;
}

/** The size of a block of the daily goal, in hands. */
export function blockSize(settings: TrackerSettings): number {
  const { type, value } = settings.micro_goal_size;
  return type === 'hands' && finite(value) && value >= 1 ? value : FALLBACK_BLOCK;
}

/** Theoretical value of some hands and hours. */
export function theoreticalValue(settings: TrackerSettings, hands: number, hours: number): number {
  const t = settings.theoretical_value;
  return t.mode === 'per_hand' ? hands * t.valuePerHand : hours * t.valuePerHour;
}

/** A challenge as the settings dialog adds it. */
export function newChallenge(nowMs: number, random: () => number = Math.random): Challenge {
  const suffix = random().toString(36).slice(2, 9);
  return { id: `${nowMs}-${suffix}`, name: 'New challenge', type: 'hands', target: 1000 };
}
