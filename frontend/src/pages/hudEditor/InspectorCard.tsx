// The card of the selected cell: its name (a line statistic's is typed), its popup, colour and
// short label, where its value stands, its conditions, and the popup it opens on the sample opponent.
import { Box, Button, ButtonBase, Card, InputBase } from '@mui/material';
import { is_line_stat, parse_cell, positions_for, preflop_spot, compose_cell } from '../../lib/hud/lineStats';
import {
  COLOURS,
  is_player_cell,
  popup_kind,
  scale_of,
  short_label,
  stat_label,
  type CellLook,
  type HudDefinition,
  type PopupKind,
  type Seat,
} from '../../lib/hud/model';
import { PopupContent } from '../../ui/opponentStats/OpponentPopup';
import { StatScale } from '../../ui/opponentStats/StatScale';
import { line_of, scope_game, type Scope } from './editorModel';
import { CAPTION, ConditionsEditor, ToggleChip } from './NewStatCard';

const capital = (text: string) => text[0].toUpperCase() + text.slice(1);

/** `label`: the cell's label under the shown definition, so the chip reads as the panel's short label does. */
export function LookEditor({ cell, label, look, onLook }: { cell: string; label: string; look: CellLook; onLook: (look: CellLook) => void }) {
  const statistic = !is_player_cell(cell);
  const swatch = (name: string, background: string, current: boolean, ring: string, pick: () => void) => (
    <ButtonBase
      key={name}
      title={name}
      aria-pressed={current}
      onClick={pick}
      sx={{ width: 14, height: 14, borderRadius: '50%', background, boxShadow: current ? `0 0 0 2px #2b2b30, 0 0 0 4px ${ring}` : 'none' }}
    />
  );
  const withColour = (color: CellLook['color'] | undefined): CellLook => {
    const { color: _old, ...rest } = look;
    return color ? { ...rest, color } : rest;
  };
  return (
    <Box sx={{ display: 'flex', flexDirection: 'column', gap: 1 }}>
      <Box sx={{ display: 'flex', alignItems: 'center', gap: 0.75 }}>
        <Box sx={CAPTION}>Color</Box>
        <Box sx={{ display: 'flex', alignItems: 'center', gap: 1.25, height: 28, px: 1.5, borderRadius: 999, background: '#2b2b30' }}>
          {statistic && swatch('Auto', 'linear-gradient(90deg, #60a5fa 50%, #f87171 50%)', !look.color, '#dedee3', () => onLook(withColour(undefined)))}
          {swatch('Plain', '#dedee3', statistic ? look.color === 'plain' : !look.color || look.color === 'plain', '#dedee3', () =>
            onLook(withColour(statistic ? 'plain' : undefined)),
          )}
          {COLOURS.map((c) => swatch(capital(c.name), c.value, look.color === c.name, c.value, () => onLook(withColour(c.name))))}
        </Box>
      </Box>
      {statistic && (
        <Box sx={{ display: 'flex', alignItems: 'center', gap: 0.75 }}>
          <Box sx={CAPTION}>Label</Box>
          <ToggleChip lit={look.label === true} onClick={() => onLook({ ...look, label: !look.label })}>
            {short_label(cell, label)}
          </ToggleChip>
        </Box>
      )}
    </Box>
  );
}

export interface InspectorProps {
  cell: string;
  shown: HudDefinition;
  name: string;
  scope: Scope;
  seat: Seat | null;
  /** The sample opponent's site. */
  site: string;
  reference: unknown;
  onRename: (label: string) => void;
  onPopup: (choice: string) => void;
  onLook: (look: CellLook) => void;
  onConditions: (cell: string) => void;
  onRemove: () => void;
}

export function InspectorCard({ cell, shown, name, scope, seat, site, reference, onRename, onPopup, onLook, onConditions, onRemove }: InspectorProps) {
  const line = is_line_stat(cell);
  const kind = popup_kind(cell, shown);
  const choices: { label: string; value: PopupKind | 'none' }[] =
    cell === 'hands'
      ? [
          { label: 'Results', value: 'results' },
          { label: 'None', value: 'none' },
        ]
      : [
          { label: 'Matrix', value: 'preflop' },
          { label: 'Postflop', value: 'postflop' },
          { label: 'None', value: 'none' },
        ];
  const look = shown.looks?.[cell] ?? {};
  const scale = seat && !look.color ? scale_of(seat, cell, reference) : null;
  const { when } = parse_cell(cell);
  const game = scope_game(scope);
  return (
    <Card data-testid="inspector" sx={{ p: 2, display: 'flex', flexDirection: 'column', gap: 1.5 }}>
      <Box sx={{ display: 'flex', alignItems: 'center', gap: 1.5, flexWrap: 'wrap' }}>
        {line ? (
          <>
            <InputBase
              value={name}
              onChange={(e) => onRename(e.target.value)}
              inputProps={{ 'aria-label': 'Name' }}
              sx={{ background: '#f1f1f1', borderRadius: '14px', px: 1.5, fontSize: 15, fontWeight: 700, '&.Mui-focused': { outline: '2px solid #fc4c02' } }}
            />
            <Box title="Line" sx={{ color: '#5c5c66', fontSize: 13 }}>
              {line_of(cell)}
            </Box>
          </>
        ) : (
          <Box sx={{ fontSize: 15, fontWeight: 700 }}>{name}</Box>
        )}
        {(cell === 'hands' || !is_player_cell(cell)) && (
          <Box sx={{ display: 'flex', alignItems: 'center', gap: 0.75 }}>
            <Box sx={CAPTION}>Popup</Box>
            {choices.map((choice) => {
              const lit = (kind ?? 'none') === choice.value;
              return (
                <ToggleChip key={choice.value} lit={lit} onClick={() => !lit && onPopup(choice.value)}>
                  {choice.label}
                </ToggleChip>
              );
            })}
          </Box>
        )}
        <Button size="small" color="error" sx={{ ml: 'auto' }} onClick={onRemove}>
          Remove
        </Button>
      </Box>
      {cell !== 'alias' && <LookEditor cell={cell} label={stat_label(cell, shown)} look={look} onLook={onLook} />}
      {scale && (
        <Box sx={{ display: 'flex', alignItems: 'center', gap: 0.75 }}>
          <Box sx={CAPTION}>Auto</Box>
          <StatScale scale={scale} />
        </Box>
      )}
      {line && (
        <ConditionsEditor
          line={parse_cell(cell).line}
          when={when}
          positions={positions_for(scope.table_size)}
          onChange={(next) => onConditions(compose_cell(parse_cell(cell).line, next))}
        />
      )}
      {kind && seat && (
        <Box sx={{ borderTop: '1px solid #e9e9eb', pt: 1.5 }}>
          <PopupContent
            kind={kind}
            opponent={{ name: seat.opp ?? seat.name, site }}
            size={scope.table_size}
            stats={seat.stats}
            game={game}
            spot={kind === 'preflop' ? preflop_spot(cell) : null}
          />
        </Box>
      )}
    </Card>
  );
}
