// The map of the desktop: every screen with its number and cells, every open table at its place.
import { styled } from '@mui/material/styles';
import { memo, useMemo } from 'react';
import { MAP_HEIGHT, mapScale, screenBounds, type Bounds, type NumberedScreen, type Rect, type ViewTable } from './tablesView';
import { useTablesSlice, type TablesState, type TablesStore } from './useTablesView';
import { useElementWidth } from '../../lib/useElementWidth';

const place = (rect: Rect, origin: { x: number; y: number }, scale: number) => ({
  left: (rect[0] - origin.x) * scale,
  top: (rect[1] - origin.y) * scale,
  width: rect[2] * scale,
  height: rect[3] * scale,
});

// One style for the whole map; every box is a plain element placed by its inline geometry, so a
// poll that moves a table changes one element's style and adds no style rule.
//
// What a poll usually changes (a table moved, the table that waits on the player) is drawn
// without laying the page out again: a table is placed by a transform, and its "To act" tag is
// always there, shown or hidden. A layout would also make the browser look again for what is
// under the mouse over the whole page, which costs more than the poll itself.
const MapRoot = styled('div')(({ theme }) => ({
  position: 'relative',
  width: '100%',
  overflow: 'hidden',
  // What changes inside the map is laid out and painted inside it alone.
  contain: 'layout paint style',
  '& .sv-map-screen': { position: 'absolute', boxSizing: 'border-box', background: '#e4e4e7', border: '1px solid #d4d4d8', borderRadius: 8 },
  '& .sv-map-cell': { position: 'absolute', boxSizing: 'border-box', border: '1px dashed #9a9aa3', borderRadius: 4 },
  '& .sv-map-table': {
    position: 'absolute',
    boxSizing: 'border-box',
    overflow: 'hidden',
    left: 0,
    top: 0,
    border: '1px solid #5c5c66',
    borderRadius: 4,
    background: '#fafafa',
    padding: '0 4px',
    fontSize: 11,
    lineHeight: 1.3,
  },
  '& .sv-map-title': { whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis' },
  '& .sv-map-observing': { color: theme.palette.text.secondary },
  '& .sv-map-to-act': { color: theme.palette.primary.main, fontWeight: 700 },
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
}));

const ScreenBox = memo(function ScreenBox({ screen, bounds, scale }: { screen: NumberedScreen; bounds: Bounds; scale: number }) {
  const corner = { x: screen.rect[0], y: screen.rect[1] };
  return (
    <div className="sv-map-screen" data-testid="map-screen" data-number={screen.number} style={place(screen.rect, bounds, scale)}>
      <div className="sv-map-number">{screen.number}</div>
      {screen.cells.map((cell, index) => (
        <div key={index} className="sv-map-cell" data-testid="map-cell" style={place(cell, corner, scale)} />
      ))}
    </div>
  );
});

// The table's title is its tooltip: the browser's own, which costs nothing while not shown.
const TableBox = memo(function TableBox({ table, bounds, scale }: { table: ViewTable; bounds: Bounds; scale: number }) {
  const { left, top, width, height } = place(table.rect, bounds, scale);
  return (
    <div
      className="sv-map-table"
      data-testid="map-table"
      title={table.title}
      style={{ width, height, transform: `translate(${left}px, ${top}px)`, opacity: table.playing === false ? 0.55 : 1 }}
    >
      <div className="sv-map-title">{table.title}</div>
      {table.playing === false && <div className="sv-map-observing">Observing</div>}
      <div className="sv-map-to-act" style={{ visibility: table.turn ? 'visible' : 'hidden' }}>
        To act
      </div>
    </div>
  );
});

const NO_TABLES: ViewTable[] = [];
const selectTables = (state: TablesState) => state.view?.tables ?? NO_TABLES;

// The one part of the map that most polls change: it reads the tables alone, so a poll draws
// neither the map's frame nor the screens again.
function TablesLayer({ store, bounds, scale }: { store: TablesStore; bounds: Bounds; scale: number }) {
  const tables = useTablesSlice(store, selectTables);
  return tables.map((table, index) => <TableBox key={index} table={table} bounds={bounds} scale={scale} />);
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
