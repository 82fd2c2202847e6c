// The opponent's preflop decisions by positions: unopened pots on the diagonal, facing an open or
// a 4-bet below it, facing a 3-bet, an iso-raise or a 5-bet above it.
import { Box, ButtonBase } from '@mui/material';
import { useEffect, useState, type ReactNode } from 'react';
import type { PreflopScenario, PreflopSpot } from '../../lib/hud/lineStats';
import { errorText as userErrorText } from '../../lib/errorText';
import {
  ACTION_COLOURS,
  cell_numbers,
  grid_positions,
  grid_size,
  matrix_path,
  matrix_start,
  read_matrix_reply,
  region_data,
  region_of,
  SCENARIO_CHOICES,
  type Families,
  type MatrixOpponent,
  type MatrixRead,
  type Region,
  type RegionData,
} from './preflopMatrix';
import { useLeakFinderFilters } from './leakFinderFilters';
import { useElementWidth } from '../../lib/useElementWidth';

export interface Game {
  variant: string;
  cardGame: string;
  format: string;
}

export function OpponentPreflop({ opponent, size, game, spot }: { opponent: MatrixOpponent; size: string; game: Game | null; spot: PreflopSpot | null }) {
  const fallback = useLeakFinderFilters().variant;
  const variant = game?.variant ?? fallback;
  const remake = JSON.stringify([opponent.site, opponent.name, size, variant, spot?.scenario ?? null, spot?.action ?? null]);
  return (
    <Box>
      <Box
        className="stat-legend"
        sx={{ display: 'flex', justifyContent: 'flex-end', gap: '14px', color: '#5c5c66', fontSize: 11, fontWeight: 600, p: '0 4px 6px' }}
      >
        {(['fold', 'call', 'raise'] as const).map((action) => (
          <Box key={action} sx={{ display: 'flex', alignItems: 'center', gap: '4px' }}>
            <Box sx={{ width: 8, height: 8, borderRadius: '50%', background: ACTION_COLOURS[action] }} />
            {action[0].toUpperCase() + action.slice(1)}
          </Box>
        ))}
      </Box>
      <OpponentPreflopMatrix key={remake} opponent={opponent} variant={variant} size={size} spot={spot} />
    </Box>
  );
}

type Load = { state: 'loading' } | { state: 'failed'; text: string } | { state: 'done'; families: Families };

async function loadMatrix(path: string, signal: AbortSignal): Promise<MatrixRead> {
  const reply = await fetch(path, { signal });
  const body: unknown = await reply.json().catch(() => undefined);
  return read_matrix_reply(reply.status, body);
}

export function OpponentPreflopMatrix({
  opponent,
  variant,
  size,
  spot,
}: {
  opponent: MatrixOpponent;
  variant: string;
  size: string;
  spot: PreflopSpot | null;
}) {
  const path = matrix_path(opponent, variant, size);
  const [load, setLoad] = useState<{ path: string; load: Load }>({ path, load: { state: 'loading' } });
  const start = matrix_start(spot);
  const [left, setLeft] = useState<PreflopScenario>(start.left);
  const [right, setRight] = useState<PreflopScenario>(start.right);

  useEffect(() => {
    const controller = new AbortController();
    const fail = (error: unknown, text: string) => {
      console.error('[OpponentPreflopMatrix] load failed:', error);
      setLoad({ path, load: { state: 'failed', text } });
    };
    setLoad({ path, load: { state: 'loading' } });
    loadMatrix(path, controller.signal).then(
      (read) => {
        if ('families' in read) setLoad({ path, load: { state: 'done', families: read.families } });
        else fail(new Error(read.detail), read.shown);
      },
      (error) => {
        if (!controller.signal.aborted) fail(error, userErrorText(error));
      },
    );
    return () => controller.abort();
  }, [path]);

  const current: Load = load.path === path ? load.load : { state: 'loading' };
  if (current.state === 'failed') {
    return <Box sx={{ borderRadius: 1, p: '12px 16px', fontSize: 12, color: '#ff2226', background: 'rgba(255, 34, 38, 0.05)' }}>{current.text}</Box>;
  }
  const families = current.state === 'done' ? current.families : null;
  const grid = grid_size(size, families);
  return (
    <PreflopMatrixView
      unopened={region_data(families?.UNOPENED, grid)}
      left={region_data(families?.[left], grid)}
      right={region_data(families?.[right], grid)}
      positions={grid_positions(grid)}
      leftScenario={left}
      rightScenario={right}
      onLeft={setLeft}
      onRight={setRight}
      loading={current.state === 'loading'}
      focus={start.focus}
    />
  );
}

export interface PreflopMatrixViewProps {
  unopened: RegionData;
  left: RegionData;
  right: RegionData;
  positions: readonly string[];
  leftScenario: PreflopScenario;
  rightScenario: PreflopScenario;
  onLeft: (scenario: PreflopScenario) => void;
  onRight: (scenario: PreflopScenario) => void;
  loading: boolean;
  focus: { region: Region; action?: 'fold' | 'call' | 'raise' } | null;
}

const BB_NA = 'The big blind never faces an unopened pot, so it has no RFI decision.';
const PULSE = { '@keyframes sv-pulse': { '0%, 100%': { opacity: 1 }, '50%': { opacity: 0.4 } }, animation: 'sv-pulse 1.2s ease-in-out infinite' };

export function PreflopMatrixView(props: PreflopMatrixViewProps) {
  const { unopened, left, right, positions, leftScenario, rightScenario, onLeft, onRight, loading, focus } = props;
  const [ref, width] = useElementWidth<HTMLDivElement>();
  const [locked, setLocked] = useState<Region | null>(focus?.region ?? null);
  const [hover, setHover] = useState<{ row: string; column: string; region: Region } | null>(null);
  const [overPanel, setOverPanel] = useState(false);
  const narrow = width > 0 && width < 560;
  const besides = width >= Math.max(950, 500 + 70 * positions.length);

  const lockToggle = (region: Region) => setLocked((r) => (r === region ? null : region));
  const opacityOf = (region: Region) => {
    if (locked !== null || overPanel) return region === locked ? 1 : 0.22;
    if (hover) return region === hover.region ? 1 : 0.55;
    return 1;
  };

  const numbersOf = (region: Region, row: string, column: string) => {
    const data = region === 'diagonal' ? unopened[row] : (region === 'lower' ? left : right)[`${row}_vs_${column}`];
    return cell_numbers(data);
  };

  const cell = (row: string, column: string): ReactNode => {
    const region = region_of(row, column, positions);
    const numbers = numbersOf(region, row, column);
    const fadeOthers = locked === region && focus?.region === region && focus.action !== undefined;
    const faded = (action: 'fold' | 'call' | 'raise') => (fadeOthers && focus.action !== action ? 0.3 : 1);
    const hovered = hover?.row === row && hover.column === column;
    const sameLine = hover && !hovered && (hover.row === row || hover.column === column);
    let content: ReactNode;
    if (region === 'diagonal' && row === 'BB') content = <span title={BB_NA}>n/a</span>;
    else if (numbers && region === 'diagonal') content = <Box sx={{ fontSize: '1.4rem', fontWeight: 700, color: 'rgba(0,0,0,0.52)' }}>{numbers.raise}</Box>;
    else if (numbers) {
      const slash = (
        <Box component="span" sx={{ fontSize: '0.7em', color: 'rgba(0,0,0,0.12)', mx: '2px' }}>
          /
        </Box>
      );
      content = (
        <Box sx={{ fontWeight: 700, fontSize: 13 }}>
          <span style={{ color: ACTION_COLOURS.fold, opacity: faded('fold') }}>{numbers.fold}</span>
          {slash}
          <span style={{ color: ACTION_COLOURS.call, opacity: faded('call') }}>{numbers.call}</span>
          {slash}
          <span style={{ color: ACTION_COLOURS.raise, opacity: faded('raise') }}>{numbers.raise}</span>
        </Box>
      );
    } else if (loading) content = <Box sx={{ width: '60%', height: 10, borderRadius: 1, background: 'rgba(0,0,0,0.08)', ...PULSE }} />;
    else content = <Box sx={{ color: 'rgba(0,0,0,0.08)' }}>—</Box>;
    const base = region === 'diagonal' ? '#f0f0f0' : region === 'lower' ? '#fafafa' : '#f5f5f5';
    return (
      <Box
        key={`${row}-${column}`}
        data-region={region}
        data-cell={`${row}_vs_${column}`}
        onMouseEnter={() => setHover({ row, column, region })}
        onMouseLeave={() => setHover(null)}
        sx={{
          minHeight: 44,
          borderRadius: '3px',
          display: 'grid',
          placeItems: 'center',
          background: hovered
            ? `linear-gradient(rgba(0,0,0,0.08), rgba(0,0,0,0.08)), ${base}`
            : sameLine
              ? `linear-gradient(rgba(0,0,0,0.03), rgba(0,0,0,0.03)), ${base}`
              : base,
          opacity: opacityOf(region),
        }}
      >
        {content}
      </Box>
    );
  };

  const nameColour = (position: string, axis: 'row' | 'column') => (hover && hover[axis] === position ? '#323237' : '#7a7a85');
  const hoverLine = (side: 'lower' | 'upper') => {
    if (!hover) return '';
    if (side === 'lower') return hover.region === 'lower' ? `${hover.row} vs ${hover.column}` : '';
    if (hover.region === 'upper') return `${hover.row} vs ${hover.column}`;
    return hover.region === 'diagonal' ? `${hover.row} RFI` : '';
  };

  const panel = (side: 'lower' | 'upper') => {
    const chosen = side === 'lower' ? leftScenario : rightScenario;
    const choose = side === 'lower' ? onLeft : onRight;
    return (
      <Box
        data-panel={side}
        onMouseEnter={() => setOverPanel(true)}
        onMouseLeave={() => setOverPanel(false)}
        sx={{
          width: besides ? 190 : narrow ? '100%' : '50%',
          flex: 'none',
          display: 'flex',
          flexDirection: 'column',
          gap: 1,
          alignItems: side === 'upper' ? 'flex-end' : 'flex-start',
          p: 1,
          boxSizing: 'border-box',
        }}
      >
        <ButtonBase
          aria-label={side === 'lower' ? 'Lock the lower region' : 'Lock the upper region'}
          onClick={() => lockToggle(side)}
          sx={{ fontSize: 22, color: locked === side ? '#323237' : 'rgba(0,0,0,0.34)' }}
        >
          {side === 'lower' ? '◣' : '◥'}
        </ButtonBase>
        <Box sx={{ display: 'flex', alignItems: 'center', gap: 0.5, flexWrap: 'wrap' }}>
          <Box sx={{ fontSize: 11, fontWeight: 700, color: '#7a7a85', mr: 0.5 }}>Vs</Box>
          {SCENARIO_CHOICES[side].map((choice) => (
            <ButtonBase
              key={choice.scenario}
              aria-pressed={chosen === choice.scenario}
              onClick={() => choose(choice.scenario)}
              sx={{
                px: 1,
                py: 0.25,
                borderRadius: 999,
                fontSize: 12,
                fontWeight: 600,
                background: chosen === choice.scenario ? '#fff1ea' : '#f1f1f1',
                color: chosen === choice.scenario ? '#fb4e04' : '#26262d',
              }}
            >
              {choice.label}
            </ButtonBase>
          ))}
        </Box>
        <Box data-line={side} sx={{ fontSize: 12, color: '#5c5c66', minHeight: 16 }}>
          {hoverLine(side)}
        </Box>
      </Box>
    );
  };

  const firstColumn = narrow ? 40 : 80;
  const gridBox = (
    <Box sx={{ position: 'relative', flex: 1, minWidth: 0 }}>
      {loading && <Box sx={{ position: 'absolute', top: 0, left: 0, right: 0, height: 2, background: 'rgba(177, 114, 7, 0.7)', ...PULSE }} />}
      <Box sx={{ display: 'grid', gridTemplateColumns: `${firstColumn}px repeat(${positions.length}, 1fr)`, gap: '1px' }}>
        <ButtonBase
          aria-label="Lock the diagonal"
          onClick={() => lockToggle('diagonal')}
          sx={{ fontWeight: 700, color: 'rgba(192, 110, 0, 0.7)', fontSize: 12 }}
        >
          RFI
        </ButtonBase>
        {positions.map((column) => (
          <Box key={column} sx={{ textAlign: 'center', fontSize: 12, fontWeight: 700, color: nameColour(column, 'column'), py: 0.5 }}>
            {column}
          </Box>
        ))}
        {positions.map((row) => [
          <Box key={`name-${row}`} sx={{ display: 'flex', alignItems: 'center', fontSize: 12, fontWeight: 700, color: nameColour(row, 'row'), pl: 0.5 }}>
            {row}
          </Box>,
          ...positions.map((column) => cell(row, column)),
        ])}
      </Box>
    </Box>
  );

  return (
    <Box ref={ref} data-testid="preflop-matrix" data-locked={locked ?? ''}>
      {besides ? (
        <Box sx={{ display: 'flex', gap: 1 }}>
          {panel('lower')}
          {gridBox}
          {panel('upper')}
        </Box>
      ) : (
        <Box>
          <Box sx={{ display: 'flex', flexWrap: narrow ? 'wrap' : 'nowrap' }}>
            {panel('lower')}
            {panel('upper')}
          </Box>
          {gridBox}
        </Box>
      )}
    </Box>
  );
}
