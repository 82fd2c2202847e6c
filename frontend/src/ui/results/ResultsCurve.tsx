// The results curve: one line per visible series over the hands played, each fed at most two
// points per pixel column, with its legend and the unit switch drawn over it. The chart of the
// other unit is kept ready, hidden, so that the switch shows it without working over the points.
import { Box, ButtonBase, ToggleButton, ToggleButtonGroup, Tooltip, Typography } from '@mui/material';
import { ChartsContainer, ChartsGrid, chartsGridClasses, ChartsReferenceLine, ChartsXAxis, ChartsYAxis, lineClasses, LinePlot } from '@mui/x-charts';
import { memo, startTransition, useDeferredValue, useEffect, useMemo, useState } from 'react';
import { rangeOf, rates, SERIES, thinnedSeries, unitOf, type Curve, type SeriesKey, type Unit } from './curve';
import { shortNumber, yTick } from './formats';
import { useElementWidth } from '../../lib/useElementWidth';

export const CURVE_HEIGHT = 300;
const MARGIN = { top: 8, right: 0, bottom: 0, left: 8 };
const CHART_SX = { [`& .${lineClasses.line}`]: { strokeWidth: 1.5 }, [`& .${chartsGridClasses.line}`]: { stroke: 'rgba(0,0,0,0.06)' } };
// A hidden series' line is hidden by its box's attribute, not by the chart: telling the chart
// would have it work over every series' points again for a change that only takes a line away.
const BOX_SX = {
  position: 'relative',
  height: CURVE_HEIGHT,
  ...Object.fromEntries(SERIES.map(({ key }) => [`&[data-hidden~="${key}"] .${lineClasses.line}[data-series="${key}"]`, { display: 'none' }])),
} as const;

export interface ResultsCurveProps {
  curve: Curve;
  /** The money symbol of the points, or null. */
  symbol: string | null;
  title: string;
  /** Heads the legend when the figures are those against one opponent. */
  opponent?: string | null;
  hidden: ReadonlySet<SeriesKey>;
  onToggle: (key: SeriesKey) => void;
  unitChoice: Unit;
  onUnit: (unit: Unit) => void;
  narrow: boolean;
}

export function ResultsCurve({ curve, symbol, title, opponent = null, hidden, onToggle, unitChoice, onUnit, narrow }: ResultsCurveProps) {
  const [box, measured] = useElementWidth<HTMLDivElement>();
  // The chart follows the width measured in a render of its own, which yields to the page as it
  // goes: drawn with the rest of the card, a long curve's chart held the page for as long as both.
  const width = useDeferredValue(measured);
  const { unit, switchable } = unitOf(curve, symbol, unitChoice);
  const axisWidth = narrow ? 36 : 64;
  const columns = Math.max(1, width - axisWidth);
  // Rates, bounds and the room for the switch come from every point; only the drawing is thinned.
  const rate = useMemo(() => rates(curve), [curve]);
  // The points each shown line is drawn with; none before the chart has its width.
  const shownPoints = useMemo(
    () =>
      width === 0
        ? ''
        : SERIES.filter((s) => !hidden.has(s.key))
            .map((s) => thinnedSeries(curve.hands, curve[unit][s.key], columns).points.x.length)
            .join(','),
    [curve, unit, hidden, columns, width],
  );
  // The other unit's chart is drawn while the page is idle and kept hidden beside this one, so
  // that a switch only shows it.
  const [bothFor, setBothFor] = useState<Curve | null>(null);
  const both = switchable && bothFor === curve;
  useEffect(() => {
    if (!switchable || both || width === 0) return;
    // In a render that yields to the page as it goes.
    return whenIdle(() => startTransition(() => setBothFor(curve)));
  }, [curve, switchable, both, width]);
  const chart = (u: Unit) => (
    <UnitChart
      key={u}
      curve={curve}
      unit={u}
      active={u === unit}
      hidden={hidden}
      width={width}
      columns={columns}
      axisWidth={axisWidth}
      unitText={u === 'bb' ? 'bb' : (symbol ?? '')}
      narrow={narrow}
      switchable={switchable}
    />
  );

  return (
    <Box ref={box} data-testid="results-curve" data-unit={unit} data-points={shownPoints} data-hidden={[...hidden].join(' ')} sx={BOX_SX}>
      {width > 0 && UNITS.filter((u) => u === unit || both).map(chart)}
      <Legend title={title} opponent={opponent} rate={rate} hidden={hidden} onToggle={onToggle} />
      {switchable && (
        <Tooltip title="Scale of the curve: US dollars, or big blinds — big blinds being what makes two players at different stakes comparable.">
          <ToggleButtonGroup
            size="small"
            exclusive
            value={unit}
            onChange={(_, next: Unit | null) => next && onUnit(next)}
            sx={{ position: 'absolute', left: 12, bottom: 28, background: '#fafafa' }}
          >
            <ToggleButton value="money" sx={{ py: 0.25, px: 1 }}>
              {symbol}
            </ToggleButton>
            <ToggleButton value="bb" sx={{ py: 0.25, px: 1 }}>
              bb
            </ToggleButton>
          </ToggleButtonGroup>
        </Tooltip>
      )}
    </Box>
  );
}

const UNITS: Unit[] = ['money', 'bb'];

/** Runs `work` once the page is idle; the returned function cancels it. */
function whenIdle(work: () => void): () => void {
  if (typeof requestIdleCallback === 'function') {
    const id = requestIdleCallback(work, { timeout: 2000 });
    return () => cancelIdleCallback(id);
  }
  const id = setTimeout(work, 200);
  return () => clearTimeout(id);
}

/** What a chart shows of the hidden series: at once while shown; while hidden, once the page is idle. */
function useShownHidden(hidden: ReadonlySet<SeriesKey>, active: boolean): ReadonlySet<SeriesKey> {
  const [later, setLater] = useState(hidden);
  // Kept in step while shown, so that hiding the chart changes nothing it draws.
  if (active && later !== hidden) setLater(hidden);
  useEffect(() => {
    if (active || later === hidden) return;
    return whenIdle(() => setLater(hidden));
  }, [active, hidden, later]);
  return active ? hidden : later;
}

interface UnitChartProps {
  curve: Curve;
  unit: Unit;
  active: boolean;
  hidden: ReadonlySet<SeriesKey>;
  width: number;
  columns: number;
  axisWidth: number;
  unitText: string;
  narrow: boolean;
  switchable: boolean;
}

/** The curve in one unit; a hidden series' line is hidden by the box's attribute above it. */
const UnitChart = memo(function UnitChart({ curve, unit, active, hidden: hiddenNow, width, columns, axisWidth, unitText, narrow, switchable }: UnitChartProps) {
  const hidden = useShownHidden(hiddenNow, active);
  const lastHand = curve.hands.length > 0 ? curve.hands[curve.hands.length - 1] : 0;
  // Every series is handed to the chart, each with its own axis, hidden or not: a legend click
  // changes only the value range and which lines are shown, and leaves the series and their axes
  // as they were, so the chart does not process them again.
  const drawn = useMemo(() => SERIES.map((s) => ({ ...s, ...thinnedSeries(curve.hands, curve[unit][s.key], columns) })), [unit, curve, columns]);
  const visible = useMemo(() => drawn.filter((s) => !hidden.has(s.key)), [drawn, hidden]);
  const range = useMemo(
    () =>
      rangeOf(
        visible.map((s) => s.extremes),
        switchable,
      ),
    [visible, switchable],
  );

  const xAxes = useMemo(() => {
    const max = Math.max(1, lastHand);
    return [
      { id: 'hands', scaleType: 'linear' as const, min: 0, max, tickMinStep: 1, valueFormatter: (v: number) => shortNumber(v) },
      ...drawn.map((s) => ({ id: `x-${s.key}`, scaleType: 'linear' as const, data: s.points.x, min: 0, max, position: 'none' as const })),
    ];
  }, [drawn, lastHand]);
  const yAxes = useMemo(
    () => [
      {
        id: 'value',
        scaleType: 'linear' as const,
        min: range?.min ?? -1,
        max: range?.max ?? 1,
        position: 'right' as const,
        width: axisWidth,
        valueFormatter: (v: number) => yTick(v, unitText, !narrow),
      },
    ],
    [range, axisWidth, unitText, narrow],
  );
  const series = useMemo(
    () =>
      drawn.map((s) => ({
        type: 'line' as const,
        id: s.key,
        data: s.points.y,
        xAxisId: `x-${s.key}`,
        yAxisId: 'value',
        color: s.colour,
        // Straight segments: at two points per pixel column a smoothed line looks the same and costs more to draw.
        curve: 'linear' as const,
        showMark: false,
        connectNulls: false,
        disableHighlight: true,
      })),
    [drawn],
  );

  // The same element while its inputs hold: showing or hiding the chart draws nothing in it again.
  const plot = useMemo(
    () => (
      <ChartsContainer width={width} height={CURVE_HEIGHT} series={series} xAxis={xAxes} yAxis={yAxes} margin={MARGIN} skipAnimation sx={CHART_SX}>
        <ChartsGrid horizontal vertical />
        <ChartsReferenceLine y={0} lineStyle={{ stroke: 'rgba(0,0,0,0.24)', strokeWidth: 1 }} />
        <LinePlot />
        <ChartsXAxis axisId="hands" />
        <ChartsYAxis axisId="value" />
      </ChartsContainer>
    ),
    [width, series, xAxes, yAxes],
  );
  return (
    <div data-curve-unit={unit} data-range={range ? `${range.min},${range.max}` : ''} hidden={!active}>
      {plot}
    </div>
  );
});

function Legend({
  title,
  opponent,
  rate,
  hidden,
  onToggle,
}: {
  title: string;
  opponent: string | null;
  rate: Partial<Record<SeriesKey, number>>;
  hidden: ReadonlySet<SeriesKey>;
  onToggle: (key: SeriesKey) => void;
}) {
  const lines = SERIES.filter((s) => rate[s.key] !== undefined);
  if (lines.length === 0) return null;
  return (
    <Box data-testid="curve-legend" sx={{ position: 'absolute', left: 12, top: 8, background: 'rgba(250,250,250,0.85)', borderRadius: 1, px: 1, py: 0.5 }}>
      {opponent !== null && (
        <Typography data-testid="curve-opponent" noWrap sx={{ fontSize: 12, fontWeight: 700, maxWidth: 200 }}>
          {opponent}
        </Typography>
      )}
      <Box sx={{ display: 'flex', gap: 1, alignItems: 'baseline' }}>
        <Typography data-testid="curve-title" noWrap sx={{ fontSize: 11, fontWeight: 700, textTransform: 'uppercase', maxWidth: 200 }}>
          {title}
        </Typography>
        <Typography sx={{ fontSize: 10, color: 'text.secondary', fontWeight: 600 }}>YOU</Typography>
      </Box>
      {lines.map((s) => {
        const off = hidden.has(s.key);
        const r = rate[s.key]!;
        const line = (
          <ButtonBase
            key={s.key}
            data-testid={`legend-${s.key}`}
            aria-pressed={!off}
            onClick={() => onToggle(s.key)}
            sx={{ display: 'flex', gap: 0.75, alignItems: 'center', opacity: off ? 0.45 : 1, fontSize: 12, py: 0.125 }}
          >
            <Box
              component="span"
              sx={{ width: 10, height: 10, borderRadius: '2px', border: `2px solid ${s.colour}`, background: off ? 'transparent' : s.colour }}
            />
            <span>{s.short}</span>
            <Box component="span" sx={{ fontWeight: 600 }}>{`${r > 0 ? '+' : ''}${r.toFixed(1)}`}</Box>
          </ButtonBase>
        );
        return s.short !== s.name ? (
          <Tooltip key={s.key} title={s.name}>
            {line}
          </Tooltip>
        ) : (
          line
        );
      })}
    </Box>
  );
}
