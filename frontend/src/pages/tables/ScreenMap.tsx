// The map of the desktop: every screen with its number and cells, every open table at its place.
import { styled, useTheme } from '@mui/material/styles';
import { memo, useEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { editionFaces } from '../../lib/edition';
import { mapTables, tableAt, type MapTable } from './mapTables';
import type { MapTablesStyle } from './mapTablesDraw';
import { startMapPainter, type MapPainter } from './mapPainter';
import { MAP_HEIGHT, mapScale, placeOnMap, screenBounds, type Bounds, type NumberedScreen, type ViewTable } from './tablesView';
import type { TablesState, TablesStore } from './useTablesView';
import { useElementWidth } from '../../lib/useElementWidth';

// One style for the whole map; every screen and cell is a plain element placed by its inline
// geometry.
const MapRoot = styled('div')(({ theme }) => ({
  position: 'relative',
  width: '100%',
  overflow: 'hidden',
  contain: 'layout paint style',
  '& .sv-map-screen': { position: 'absolute', boxSizing: 'border-box', background: '#e4e4e7', border: '1px solid #d4d4d8', borderRadius: 8 },
  '& .sv-map-cell': { position: 'absolute', boxSizing: 'border-box', border: '1px dashed #9a9aa3', borderRadius: 4 },
  '& .sv-map-number': {
    position: 'absolute',
    left: 6,
    top: 4,
    fontSize: 12,
    fontWeight: 600,
    lineHeight: 1.5,
    color: theme.palette.text.secondary,
    pointerEvents: 'none',
  },
  '& .sv-map-tables': { position: 'absolute', left: 0, top: 0 },
  '& .sv-map-tables > canvas': { display: 'block', width: '100%', height: '100%' },
}));

const ScreenBox = memo(function ScreenBox({ screen, bounds, scale }: { screen: NumberedScreen; bounds: Bounds; scale: number }) {
  const corner = { x: screen.rect[0], y: screen.rect[1] };
  return (
    <div className="sv-map-screen" data-testid="map-screen" data-number={screen.number} style={placeOnMap(screen.rect, bounds, scale)}>
      <div className="sv-map-number">{screen.number}</div>
      {screen.cells.map((cell, index) => (
        <div key={index} className="sv-map-cell" data-testid="map-cell" style={placeOnMap(cell, corner, scale)} />
      ))}
    </div>
  );
});

const NO_TABLES: ViewTable[] = [];
const selectTables = (state: TablesState) => state.view?.tables ?? NO_TABLES;

const tablesLabel = (count: number | null) => (count === null ? 'Open tables' : count === 1 ? '1 open table' : `${count} open tables`);

// The open tables, which most polls move: drawn on a canvas by a thread of their own, so that a poll
// costs the page's thread neither a layout nor a paint. The layer reads the store itself and draws
// again only when the tables change; React draws it again only when the number drawn changes.
// A table's title is the layer's tooltip while the mouse is over that table.
function TablesLayer({ store, bounds, scale }: { store: TablesStore; bounds: Bounds; scale: number }) {
  const theme = useTheme();
  const layer = useRef<HTMLDivElement>(null);
  const painter = useRef<MapPainter | null>(null);
  const drawn = useRef<MapTable[]>([]);
  const [count, setCount] = useState<number | null>(null);
  const width = bounds.width * scale;
  const height = bounds.height * scale;

  // A canvas of its own for each drawing thread: a canvas handed over once cannot be again.
  useEffect(() => {
    const canvas = document.createElement('canvas');
    layer.current!.append(canvas);
    const style: MapTablesStyle = {
      family: getComputedStyle(layer.current!).fontFamily,
      text: theme.palette.text.primary,
      muted: theme.palette.text.secondary,
      accent: theme.palette.primary.main,
      paper: '#fafafa',
      border: '#5c5c66',
    };
    painter.current = startMapPainter(canvas, style, editionFaces(), setCount);
    return () => {
      painter.current?.stop();
      painter.current = null;
      canvas.remove();
    };
  }, [theme]);

  useEffect(() => {
    let shown: readonly ViewTable[] | null = null;
    const paint = () => {
      const tables = selectTables(store.get());
      if (tables === shown) return;
      shown = tables;
      drawn.current = mapTables(tables, bounds, scale);
      painter.current?.paint({ width, height, ratio: window.devicePixelRatio || 1, tables: drawn.current });
    };
    paint();
    return store.subscribe(paint);
  }, [store, bounds, scale, width, height, theme]);

  const showTitle = (event: ReactPointerEvent<HTMLDivElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    const title = tableAt(drawn.current, event.clientX - box.left, event.clientY - box.top)?.title ?? '';
    if (event.currentTarget.title !== title) event.currentTarget.title = title;
  };

  return (
    <div
      ref={layer}
      className="sv-map-tables"
      data-testid="map-tables"
      role="img"
      aria-label={tablesLabel(count)}
      style={{ width, height }}
      onPointerMove={showTitle}
      onPointerLeave={(event) => (event.currentTarget.title = '')}
    />
  );
}

export function ScreenMap({ screens, store }: { screens: NumberedScreen[]; store: TablesStore }) {
  const [ref, width] = useElementWidth<HTMLDivElement>();
  const bounds = useMemo(() => screenBounds(screens), [screens]);
  const scale = mapScale(width, bounds);
  const height = bounds ? bounds.height * scale : MAP_HEIGHT;
  return (
    <MapRoot ref={ref} data-testid="screen-map" data-scale={scale} style={{ height }}>
      {bounds && screens.map((screen) => <ScreenBox key={screen.key} screen={screen} bounds={bounds} scale={scale} />)}
      {bounds && <TablesLayer store={store} bounds={bounds} scale={scale} />}
    </MapRoot>
  );
}
