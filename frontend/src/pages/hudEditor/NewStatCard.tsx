// The card that adds a cell to a row: a line statistic built action by action with its
// conditions, or a common statistic or player cell, or any offered one from "More…".
import { Box, Button, ButtonBase, Card, ListSubheader, Menu, MenuItem, Typography } from '@mui/material';
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { CardFace } from '../../lib/hud/Cards';
import {
  compose_cell,
  faces_bet,
  group_picked,
  is_line_stat,
  line_label,
  SIZE_GROUPS,
  STACK_GROUPS,
  STREETS,
  type BucketGroup,
  type ConditionKey,
  type Conditions,
} from '../../lib/hud/lineStats';
import { common_cells, is_player_cell, picker_columns, type CustomStat } from '../../lib/hud/model';
import { frontier_of, hu_actor, line_steps, valid_line, word_of, type Nodes } from './lineBuilder';

const ACCENT = '#334155';
export const CAPTION = {
  width: 64,
  flex: 'none',
  fontSize: 11,
  fontWeight: 700,
  textTransform: 'uppercase',
  letterSpacing: '0.04em',
  color: '#7b7b85',
} as const;

export function ToggleChip({ lit, onClick, children, disabled }: { lit: boolean; onClick: () => void; children: ReactNode; disabled?: boolean }) {
  return (
    <ButtonBase
      aria-pressed={lit}
      disabled={disabled}
      onClick={onClick}
      sx={{
        height: 30,
        px: 1.5,
        borderRadius: 999,
        fontSize: 12,
        fontWeight: 700,
        background: lit ? '#fff1ea' : '#f1f1f1',
        boxShadow: lit ? 'inset 0 0 0 2px #fb4e04' : 'none',
        color: '#26262d',
        '&:hover': { background: lit ? '#fff1ea' : '#e8e8e8' },
        '&.Mui-disabled': { opacity: 0.4 },
      }}
    >
      {children}
    </ButtonBase>
  );
}

export function ConditionsEditor({
  line,
  when,
  positions,
  onChange,
}: {
  line: string;
  when: Conditions;
  positions: string[];
  onChange: (when: Conditions) => void;
}) {
  const set = (key: ConditionKey, values: string[]) => {
    const next = { ...when };
    if (values.length === 0) delete next[key];
    else next[key] = values;
    onChange(next);
  };
  const toggle = (key: ConditionKey, value: string) => {
    const list = when[key] ?? [];
    set(key, list.includes(value) ? list.filter((v) => v !== value) : [...list, value]);
  };
  const toggleGroup = (key: ConditionKey, group: BucketGroup) => {
    const list = when[key] ?? [];
    set(key, group_picked(group, list) ? list.filter((v) => !group.buckets.includes(v)) : [...list, ...group.buckets.filter((b) => !list.includes(b))]);
  };
  const row = (caption: string, chips: ReactNode) => (
    <Box key={caption} sx={{ display: 'flex', alignItems: 'center', gap: 0.75, flexWrap: 'wrap' }}>
      <Box sx={CAPTION}>{caption}</Box>
      {chips}
    </Box>
  );
  const positionRow = (caption: string, key: ConditionKey) =>
    row(
      caption,
      positions.map((p) => (
        <ToggleChip key={p} lit={when[key]?.includes(p) ?? false} onClick={() => toggle(key, p)}>
          {p}
        </ToggleChip>
      )),
    );
  const groupRow = (caption: string, key: ConditionKey, groups: readonly BucketGroup[]) =>
    row(
      caption,
      groups.map((g) => (
        <ToggleChip key={g.label} lit={group_picked(g, when[key])} onClick={() => toggleGroup(key, g)}>
          {g.label}
        </ToggleChip>
      )),
    );
  return (
    <Box data-testid="conditions" sx={{ display: 'flex', flexDirection: 'column', gap: 0.75 }}>
      {positionRow('Position', 'pos')}
      {positionRow('vs', 'vs')}
      {groupRow('Stack', 'stack', STACK_GROUPS)}
      {faces_bet(line) && groupRow('Bet faced', 'size', SIZE_GROUPS)}
    </Box>
  );
}

const cards = (street: number) => Array.from({ length: street === 1 ? 3 : 1 }, (_, i) => <CardFace key={i} width={13} down />);

// In a narrow window the path scrolls on its own line and the frontier stands below it.
const NARROW = '@media (max-width: 599.95px)';

export function LineBuilder({ nodes, line, tableSize, onLine }: { nodes: Nodes; line: string; tableSize: string; onLine: (line: string) => void }) {
  const frontier = frontier_of(nodes, line);
  const steps = line_steps(frontier?.key ?? line);
  const headsUp = tableSize === 'HU';
  const strip = useRef<HTMLDivElement>(null);
  const path = useRef<HTMLDivElement>(null);
  useEffect(() => {
    // Whichever of the two scrolls in this width shows its end.
    for (const element of [strip.current, path.current]) if (element) element.scrollLeft = element.scrollWidth;
  }, [frontier?.key]);
  const column = { width: 170, flex: 'none', borderRadius: '4px', background: '#fafafa', [NARROW]: { width: 'auto', minWidth: 64, maxWidth: 150 } } as const;
  const text = (px: number) => ({ fontSize: px, [NARROW]: { fontSize: 12 } });

  return (
    <Box
      ref={strip}
      data-testid="line-builder"
      sx={{ display: 'flex', gap: '3px', p: '4px', overflowX: 'auto', alignItems: 'flex-start', [NARROW]: { flexDirection: 'column', overflowX: 'visible' } }}
    >
      {steps.length > 0 && (
        <Box
          ref={path}
          data-testid="line-path"
          sx={{ display: 'flex', gap: '3px', flex: 'none', alignItems: 'flex-start', [NARROW]: { maxWidth: '100%', overflowX: 'auto', flexWrap: 'nowrap' } }}
        >
          {steps.map((step, i) =>
            step.letter === '-' ? (
              <ButtonBase
                key={i}
                title={STREETS[step.street]}
                onClick={() => onLine(step.before)}
                sx={{
                  flex: 'none',
                  width: 64,
                  flexDirection: 'column',
                  gap: '6px',
                  p: 1,
                  borderRadius: '6px',
                  background: '#fafafa',
                  fontSize: 11,
                  fontWeight: 700,
                  color: '#5c5c66',
                  '&:hover': { background: '#f1f1f1', color: '#26262d' },
                }}
              >
                <Box sx={{ display: 'flex', gap: '2px' }}>{cards(step.street)}</Box>
                {STREETS[step.street]}
              </ButtonBase>
            ) : (
              <ButtonBase
                key={i}
                data-step={step.letter}
                onClick={() => onLine(step.before.replace(/-$/, ''))}
                sx={{ ...column, flexDirection: 'column', alignItems: 'stretch', p: 0.5, '&:hover': { background: '#f1f1f1' } }}
              >
                {headsUp && <Box sx={{ color: '#dc4403', ...text(14), fontWeight: 800, textAlign: 'center' }}>{hu_actor(step.street, step.number)}</Box>}
                <Box sx={{ ...text(13), fontWeight: 700, color: '#222222', background: '#f1f1f1', borderLeft: `3px solid ${ACCENT}`, px: 1, py: 0.5 }}>
                  {word_of(step.before, step.letter)}
                </Box>
              </ButtonBase>
            ),
          )}
        </Box>
      )}
      {frontier && (
        <Box data-testid="frontier" sx={{ ...column, background: '#f1f1f1', borderRadius: '6px', display: 'flex', flexDirection: 'column' }}>
          <Box sx={{ fontSize: 11, fontWeight: 700, color: '#5c5c66', p: '6px 8px 2px' }}>
            {headsUp && `${hu_actor(frontier.street, frontier.taken)} · `}
            {STREETS[frontier.street]}
          </Box>
          <Box sx={{ display: 'flex', flexDirection: 'column', gap: '3px', p: '4px' }}>
            {frontier.entries.map((entry) => (
              <ButtonBase
                key={entry.letter}
                data-letter={entry.letter}
                onClick={() => onLine(frontier.key + entry.letter)}
                sx={{
                  justifyContent: 'flex-start',
                  ...text(13),
                  fontWeight: 600,
                  color: '#2e2e2e',
                  background: 'rgba(0,0,0,0.03)',
                  borderLeft: `3px solid ${ACCENT}`,
                  px: 1,
                  py: 0.5,
                  '&:hover': { background: 'rgba(51, 65, 85, 0.13)' },
                }}
              >
                {entry.word}
              </ButtonBase>
            ))}
          </Box>
          {frontier.nextStreet !== null && (
            <ButtonBase
              onClick={() => onLine(`${line}-`)}
              sx={{
                gap: 1,
                borderTop: '1px solid #e9e9eb',
                fontSize: 12,
                fontWeight: 700,
                color: '#26262d',
                p: '8px 10px',
                '&:hover': { background: '#e8e8e8' },
              }}
            >
              <Box sx={{ display: 'flex', gap: '2px' }}>{cards(frontier.nextStreet)}</Box>
              {STREETS[frontier.nextStreet]}
            </ButtonBase>
          )}
        </Box>
      )}
    </Box>
  );
}

export interface NewStatCardProps {
  nodes: Nodes;
  serverStats: string[];
  customStats: CustomStat[];
  tableSize: string;
  positions: string[];
  held: (cell: string) => boolean;
  cellName: (cell: string) => string;
  onAdd: (cell: string) => void;
}

export function NewStatCard({ nodes, serverStats, customStats, tableSize, positions, held, cellName, onAdd }: NewStatCardProps) {
  const [line, setLine] = useState('');
  const [when, setWhen] = useState<Conditions>({});
  const [picker, setPicker] = useState<HTMLElement | null>(null);
  const valid = valid_line(line);
  const cell = compose_cell(line, when);
  const common = common_cells.filter((c) => is_player_cell(c) || serverStats.includes(c));
  const columns = picker_columns(serverStats, customStats);

  return (
    <Card data-testid="new-stat" sx={{ p: 2, display: 'flex', flexDirection: 'column', gap: 1.5 }}>
      <Box sx={{ display: 'flex', alignItems: 'baseline', gap: 1.5 }}>
        <Typography sx={{ fontWeight: 700, fontSize: 15 }}>New stat</Typography>
        {is_line_stat(line) && <Typography sx={{ color: '#5c5c66', fontSize: 13 }}>{line_label(cell)}</Typography>}
      </Box>
      <LineBuilder nodes={nodes} line={line} tableSize={tableSize} onLine={setLine} />
      {valid && <ConditionsEditor line={line} when={when} positions={positions} onChange={setWhen} />}
      <Box>
        <Button variant="contained" size="small" disabled={!valid} onClick={() => onAdd(cell)}>
          Add to HUD
        </Button>
      </Box>
      <Box sx={{ display: 'flex', alignItems: 'center', gap: 0.75, flexWrap: 'wrap' }}>
        <Box sx={CAPTION}>Common</Box>
        {common.map((c) => (
          <ToggleChip key={c} lit={false} disabled={held(c)} onClick={() => onAdd(c)}>
            {cellName(c)}
          </ToggleChip>
        ))}
        <Button size="small" aria-label="More stats" onClick={(e) => setPicker(e.currentTarget)}>
          More…
        </Button>
        <Menu anchorEl={picker} open={picker !== null} onClose={() => setPicker(null)}>
          <Box sx={{ display: 'flex', gap: 2, px: 1 }}>
            {columns.map((column, i) => (
              <Box key={i} sx={{ minWidth: 150 }}>
                {column.map((section) => (
                  <Box key={section.title}>
                    <ListSubheader disableSticky sx={{ lineHeight: '28px' }}>
                      {section.title}
                    </ListSubheader>
                    {section.options.map((option) => (
                      <MenuItem
                        key={option.value}
                        dense
                        title={option.hint}
                        onClick={() => {
                          setPicker(null);
                          onAdd(option.value);
                        }}
                      >
                        {option.text}
                      </MenuItem>
                    ))}
                  </Box>
                ))}
              </Box>
            ))}
          </Box>
        </Menu>
      </Box>
    </Card>
  );
}
