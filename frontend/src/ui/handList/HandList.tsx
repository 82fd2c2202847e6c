// A list of hands and the dialog that replays one: the Hands page's table (marks on, pool off)
// and, later, the dashboard's drawer (pool on, marks off).
import { Box, ButtonBase, CircularProgress } from '@mui/material';
import { useMemo, useRef } from 'react';
import { useGridColumnSettings } from '../../lib/gridSettings';
import { COLUMN_IDS, shownColumns, toggleColumn, type ColumnId } from './handCells';
import { ColumnChooser } from './ColumnChooser';
import { headerWidths, rowWidths, widest, type Widths } from './columnWidths';
import type { HandRow, SortColumn, TableSort } from './handQuery';
import { HandTable, modelOf } from './HandTable';
import { SlowNotice, slowText } from '../slowService';
import { HandViewer } from './HandViewer';
import { CloseIcon } from './icons';
import { UnifiedModal } from './UnifiedModal';
import { useHandDialog } from './useHandDialog';

export const COLUMNS_KEY = 'grid_columns_hand_list_v2';
const SORTABLE = new Set<ColumnId>(['result', 'date']);
const ALL_COLUMNS = [...COLUMN_IDS];
export const SLOW_HAND = slowText('The hand will show as soon as it does; you can wait, or close this and open it again later.');
export const SLOW_HAND_FROM_TEXT = slowText('Meanwhile the hand is shown from its history text.');

/** Column widths grown with each page of rows; earlier rows are not measured again. */
function useColumnWidths(rows: HandRow[], pool: boolean): Widths {
  const cache = useRef<{ rows: HandRow[]; widths: Widths; pool: boolean } | null>(null);
  return useMemo(() => {
    const now = new Date();
    const previous = cache.current;
    const extends_ =
      previous &&
      previous.pool === pool &&
      previous.rows.length <= rows.length &&
      previous.rows[0] === rows[0] &&
      previous.rows[previous.rows.length - 1] === rows[previous.rows.length - 1];
    let widths = extends_ ? previous.widths : headerWidths(SORTABLE);
    for (let i = extends_ ? previous.rows.length : 0; i < rows.length; i += 1) widths = widest(widths, rowWidths(modelOf(rows[i], now), pool));
    cache.current = { rows, widths, pool };
    return widths;
  }, [rows, pool]);
}

export interface HandListProps {
  rows: HandRow[];
  sort: TableSort;
  onSort: (column: SortColumn) => void;
  pool?: boolean;
  marks?: boolean;
  layer?: number;
  headerBackground?: string;
}

export function HandList({ rows, sort, onSort, pool = true, marks = false, layer = 1400, headerBackground = '#fafafa' }: HandListProps) {
  const [chosen, setChosen] = useGridColumnSettings(COLUMNS_KEY, ALL_COLUMNS);
  const single = rows.length === 1;
  const columns = useMemo(() => (single ? [...COLUMN_IDS] : shownColumns(chosen)), [single, chosen]);
  const widths = useColumnWidths(rows, pool);
  const dialog = useHandDialog();

  const chooser = single ? null : (
    <ColumnChooser
      shown={columns}
      onToggle={(id) => {
        const next = toggleColumn(columns, id);
        if (next) setChosen(next);
      }}
    />
  );

  return (
    <>
      <HandTable
        rows={rows}
        columns={columns}
        widths={widths}
        sort={sort}
        onSort={onSort}
        pool={pool}
        chooser={chooser}
        onOpen={dialog.show}
        headerBackground={headerBackground}
      />
      <UnifiedModal open={dialog.open} onClose={dialog.close} layer={layer} label="Hand">
        {dialog.loading && !dialog.standIn && (
          <Box
            data-testid="hand-loading"
            sx={{
              position: 'absolute',
              inset: 0,
              background: '#e9e9e9',
              display: 'flex',
              flexDirection: 'column',
              alignItems: 'center',
              justifyContent: 'center',
              gap: 2,
              p: 3,
            }}
          >
            <CircularProgress size={32} sx={{ color: '#fb4e04' }} />
            {dialog.slow && <SlowNotice text={SLOW_HAND} />}
            {dialog.slow && (
              <ButtonBase
                aria-label="Close"
                title="Close"
                onClick={dialog.close}
                sx={{ position: 'absolute', top: 12, right: 12, width: 32, height: 32, borderRadius: '50%', color: '#5c5c66' }}
              >
                <CloseIcon />
              </ButtonBase>
            )}
          </Box>
        )}
        {dialog.standIn && (
          <Box sx={{ flex: 'none', display: 'flex', justifyContent: 'center', px: 2, py: 1, background: '#f2f2f2', borderBottom: '1px solid #e9e9eb' }}>
            <SlowNotice text={SLOW_HAND_FROM_TEXT} />
          </Box>
        )}
        {!dialog.loading && dialog.error !== null && (
          <Box
            data-testid="hand-error"
            sx={{
              position: 'absolute',
              inset: 0,
              background: '#e9e9e9',
              display: 'grid',
              placeItems: 'center',
              color: '#ef3f3f',
              fontSize: 14,
              fontWeight: 600,
              p: 3,
              textAlign: 'center',
            }}
          >
            {dialog.error}
            <ButtonBase
              aria-label="Close"
              title="Close"
              onClick={dialog.close}
              sx={{ position: 'absolute', top: 12, right: 12, width: 32, height: 32, borderRadius: '50%', color: '#5c5c66' }}
            >
              <CloseIcon />
            </ButtonBase>
          </Box>
        )}
        {(!dialog.loading || dialog.standIn) && dialog.hand && dialog.handId !== null && (
          <Box sx={{ flex: 1, minHeight: 0 }}>
            {/* The service's answer replaces the text standing in for it: a replay of its own from the start. */}
            <HandViewer
              key={dialog.standIn ? 'text' : 'service'}
              hand={dialog.hand}
              handId={dialog.handId}
              time={dialog.time}
              pool={pool}
              marks={marks}
              onClose={dialog.close}
            />
          </Box>
        )}
      </UnifiedModal>
    </>
  );
}
