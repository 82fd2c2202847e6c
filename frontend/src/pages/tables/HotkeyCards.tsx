// The two cards of hotkey rows: the program's own actions, then the table's buttons.
import { Box, Card, Tooltip, Typography } from '@mui/material';
import { memo } from 'react';
import { actionLabel, isSizeButton, isTableButton, startsLine, type HotkeyRow } from './hotkeys';
import { KeyField } from './KeyField';

const SIZE_TIP = "Your room's size buttons, from the left";

const Row = memo(function Row({ row, onChange }: { row: HotkeyRow; onChange: (action: string, text: string) => void }) {
  const label = (
    <Typography noWrap sx={{ fontSize: 13, flex: '1 1 auto', minWidth: 0 }}>
      {actionLabel(row.action)}
    </Typography>
  );
  return (
    <Box
      data-testid="hotkey-row"
      data-action={row.action}
      sx={{
        display: 'flex',
        flexWrap: 'wrap',
        alignItems: 'center',
        columnGap: 1.5,
        minWidth: 0,
        py: 0.5,
        gridColumnStart: startsLine(row.action) ? 1 : 'auto',
      }}
    >
      {isSizeButton(row.action) ? <Tooltip title={SIZE_TIP}>{label}</Tooltip> : label}
      <KeyField action={row.action} value={row.key} onChange={onChange} />
      {row.error !== null && (
        <Tooltip title={row.error}>
          <Typography data-testid="hotkey-error" sx={{ fontSize: 12, color: 'error.main', flex: 'none' }}>
            Taken by another program
          </Typography>
        </Tooltip>
      )}
    </Box>
  );
});

function HotkeyCard({ title, rows, onChange }: { title: string; rows: HotkeyRow[]; onChange: (action: string, text: string) => void }) {
  return (
    <Card data-testid="hotkey-card" aria-label={title} component="section">
      <Typography variant="h5" component="h2" sx={{ mb: 1.5 }}>
        {title}
      </Typography>
      <Box sx={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(340px, 1fr))', columnGap: 4 }}>
        {rows.map((row, index) => (
          <Row key={`${index}:${row.action}`} row={row} onChange={onChange} />
        ))}
      </Box>
    </Card>
  );
}

export const HotkeyCards = memo(function HotkeyCards({ rows, onChange }: { rows: HotkeyRow[]; onChange: (action: string, text: string) => void }) {
  return (
    <>
      <HotkeyCard title="Hotkeys" rows={rows.filter((row) => !isTableButton(row.action))} onChange={onChange} />
      <HotkeyCard title="Table buttons" rows={rows.filter((row) => isTableButton(row.action))} onChange={onChange} />
    </>
  );
});
