// The hand-history folders the program watches, grouped by room, with the player's own folders.
import { Box, Button, IconButton, Popover, Tooltip, Typography } from '@mui/material';
import { groupFolders, sameRoom, type SyncStatus } from '../../lib/status';
import { CrossIcon, FolderIcon, PlusIcon } from '../../ui/icons';
import { useOpenedOnce } from '../../ui/useOpenedOnce';

/** What the popover says of an open table's room whose hand histories no folder holds. */
export const noFolderText = (room: string) =>
  `${room} tables are open, but no ${room} hand-history folder was found, so their hands reach neither the HUD nor your database. ` +
  `Look up in the ${room} client's settings where it saves hand histories, then add that folder with Add a folder.`;

export interface AutoImportPopoverProps {
  anchor: HTMLElement | null;
  onClose: () => void;
  status: SyncStatus | null;
  unsupportedRooms: string[];
  onRemove: (path: string) => void;
  onAdd: () => void;
}

export function AutoImportPopover({ anchor, onClose, status, unsupportedRooms, onRemove, onAdd }: AutoImportPopoverProps) {
  const open = anchor !== null;
  if (!useOpenedOnce(open)) return null;
  const groups = groupFolders(status?.folders ?? []);
  return (
    <Popover
      open={open}
      anchorEl={anchor}
      onClose={onClose}
      anchorOrigin={{ vertical: 'bottom', horizontal: 'right' }}
      transformOrigin={{ vertical: 'bottom', horizontal: 'left' }}
      slotProps={{ paper: { sx: { minWidth: 260, maxWidth: 420, p: 1.5 } } }}
    >
      <Typography sx={{ textTransform: 'uppercase', fontSize: 11, fontWeight: 700, color: '#7b7b85', mb: 1 }}>Auto import</Typography>
      {groups.length === 0 && <Typography sx={{ color: '#7b7b85', fontSize: 13 }}>No room found</Typography>}
      {(status?.rooms_without_folder ?? []).map((room) => (
        <Typography key={`missing:${room}`} data-testid="room-without-folder" sx={{ color: '#b17207', fontSize: 13, my: 0.5 }}>
          {noFolderText(room)}
        </Typography>
      ))}
      {groups.map((group) => {
        const unsupported = unsupportedRooms.some((room) => sameRoom(room, group.room));
        const row = (
          <Box data-testid="folder-row" sx={{ display: 'flex', alignItems: 'center', gap: 1, minHeight: 32 }}>
            <FolderIcon fontSize="small" />
            <Typography component="span" sx={{ fontWeight: 700, fontSize: 13, flex: 'none' }}>
              {group.room}
            </Typography>
            {unsupported ? (
              <Typography component="span" sx={{ color: '#b17207', fontSize: 13 }}>
                Not supported yet
              </Typography>
            ) : (
              <Typography component="span" noWrap sx={{ color: '#7b7b85', fontSize: 13, minWidth: 0, flex: 1 }}>
                {group.accounts.join(' · ')}
              </Typography>
            )}
            {group.customPath !== null && (
              <Tooltip title="Remove">
                <IconButton size="small" aria-label="Remove" onClick={() => onRemove(group.customPath!)} sx={{ ml: 'auto' }}>
                  <CrossIcon fontSize="small" />
                </IconButton>
              </Tooltip>
            )}
          </Box>
        );
        return group.customPath !== null ? (
          <Tooltip key={`custom:${group.customPath}`} title={group.customPath} placement="left">
            {row}
          </Tooltip>
        ) : (
          <Box key={`room:${group.room}`}>{row}</Box>
        );
      })}
      <Button startIcon={<PlusIcon fontSize="small" />} onClick={onAdd} sx={{ mt: 1 }}>
        Add a folder
      </Button>
    </Popover>
  );
}
