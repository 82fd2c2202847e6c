// The Tables page: the switches and "Place tables" in the title bar; the map of screens, cells and
// tables with a row per screen to choose its table count; the hotkey cards.
import { Box, Button, Card, FormControlLabel, Switch as Toggle, Tooltip, Typography } from '@mui/material';
import { memo, useCallback, useMemo } from 'react';
import { PageTopBar, TitleBar } from '../../ui/TitleBar';
import { HotkeyCards } from './HotkeyCards';
import { ScreenMap } from './ScreenMap';
import { ScreenRows } from './ScreenRows';
import {
  ADMIN_TIP,
  cellCount,
  fixedSizeLine,
  numberedScreens,
  refusedLine,
  WINE_DESKTOP_TEXT,
  withCount,
  withSwitch,
  type Grid,
  type Switch,
  type ViewScreen,
} from './tablesView';
import { useHotkeyRows } from './useHotkeyRows';
import { useTablesSlice, useTablesView, type TablesState } from './useTablesView';

const SWITCHES: Array<{ which: Switch; label: string; tip: string }> = [
  { which: 'pop', label: 'POP', tip: 'The table that waits on you comes to the front' },
  { which: 'auto', label: 'AUTO', tip: 'A table that opens goes to the first free cell' },
  { which: 'hover', label: 'HOVER', tip: 'The table under the mouse takes the keyboard' },
];

const TablesBar = memo(function TablesBar(props: {
  grid: Grid | null;
  canPlace: boolean;
  noCells: boolean;
  onSwitch: (which: Switch) => void;
  onPlace: () => void;
}) {
  const placeButton = (
    <Button data-testid="place-tables" variant="contained" size="small" disabled={!props.canPlace} onClick={props.onPlace} sx={{ whiteSpace: 'nowrap' }}>
      Place tables
    </Button>
  );
  return (
    <Box sx={{ display: 'flex', alignItems: 'center', gap: 1.5 }}>
      {SWITCHES.map(({ which, label, tip }) => (
        // The tip describes the switch; its name stays its label.
        <Tooltip key={which} title={tip} describeChild>
          <FormControlLabel
            label={label}
            // Before the first view the page does not know the grid: a switch would send one that
            // wipes the player's counts.
            disabled={!props.grid}
            control={<Toggle size="small" checked={props.grid?.[which] === true} onChange={() => props.onSwitch(which)} />}
            slotProps={{ typography: { sx: { fontSize: 12, fontWeight: 600 } } }}
            sx={{ mr: 0 }}
          />
        </Tooltip>
      ))}
      {props.noCells ? (
        <Tooltip title="Tables per screen first">
          <span>{placeButton}</span>
        </Tooltip>
      ) : (
        placeButton
      )}
    </Box>
  );
});

const NO_SCREENS: ViewScreen[] = [];
const selectGrid = (state: TablesState) => state.grid;
const selectScreens = (state: TablesState) => state.view?.screens ?? NO_SCREENS;
const selectHasTables = (state: TablesState) => (state.view?.tables.length ?? 0) > 0;
const selectRefused = (state: TablesState) => state.refused;
const selectFixedSize = (state: TablesState) => state.fixedSize;
const selectWineDesktop = (state: TablesState) => state.view?.wineDesktop === true;

export function TablesPage() {
  const { store, changeGrid, place } = useTablesView();
  const { rows, changeKey } = useHotkeyRows();
  const grid = useTablesSlice(store, selectGrid);
  const viewScreens = useTablesSlice(store, selectScreens);
  const hasTables = useTablesSlice(store, selectHasTables);
  const refused = useTablesSlice(store, selectRefused);
  const fixedSize = useTablesSlice(store, selectFixedSize);
  const wineDesktop = useTablesSlice(store, selectWineDesktop);
  const screens = useMemo(() => numberedScreens(viewScreens), [viewScreens]);
  const cells = cellCount(screens);

  const onSwitch = useCallback((which: Switch) => grid && changeGrid(withSwitch(grid, which)), [grid, changeGrid]);
  const onCount = useCallback((key: string, count: number) => grid && changeGrid(withCount(grid, key, count)), [grid, changeGrid]);

  const canPlace = hasTables && cells > 0;
  const bar = useMemo(
    () => <PageTopBar right={<TablesBar grid={grid} canPlace={canPlace} noCells={cells === 0} onSwitch={onSwitch} onPlace={place} />} />,
    [grid, canPlace, cells, onSwitch, place],
  );

  return (
    <TitleBar bar={bar}>
      <Box data-testid="page-tables" className="sv-page-body" sx={{ p: 3, display: 'flex', flexDirection: 'column', gap: 3 }}>
        <Card component="section" aria-label="Screens">
          {wineDesktop && (
            <Typography data-testid="wine-desktop-line" role="status" sx={{ color: 'error.main', fontSize: 13, mb: 1.5 }}>
              {WINE_DESKTOP_TEXT}
            </Typography>
          )}
          {refused.length > 0 && (
            <Tooltip title={ADMIN_TIP}>
              <Typography data-testid="refused-line" sx={{ color: 'error.main', fontSize: 13, mb: 1.5 }}>
                {refusedLine(refused)}
              </Typography>
            </Tooltip>
          )}
          {fixedSize.length > 0 && (
            <Typography data-testid="fixed-size-line" sx={{ color: 'error.main', fontSize: 13, mb: 1.5 }}>
              {fixedSizeLine(fixedSize)}
            </Typography>
          )}
          <ScreenMap screens={screens} store={store} />
          {grid && <ScreenRows screens={screens} grid={grid} onCount={onCount} />}
        </Card>
        <HotkeyCards rows={rows} onChange={changeKey} />
      </Box>
    </TitleBar>
  );
}

export default TablesPage;
