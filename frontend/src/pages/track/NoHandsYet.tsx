// What the Database page shows while the player has no hands in scope.
import { Box, Button, Typography } from '@mui/material';
import { CloudIcon, CloudUpIcon, FolderIcon } from '../../ui/icons';

export function NoHandsYet({ onImport, onAddFolder }: { onImport: () => void; onAddFolder: () => void }) {
  return (
    <Box data-testid="no-hands-yet" sx={{ flex: 1, display: 'grid', placeItems: 'center', p: 3 }}>
      <Box sx={{ display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 1.5, textAlign: 'center' }}>
        <CloudIcon style={{ fontSize: 44, color: '#7b7b85' }} />
        <Typography variant="h5">No hands yet</Typography>
        <Box sx={{ display: 'flex', gap: 1, flexWrap: 'wrap', justifyContent: 'center' }}>
          <Button variant="contained" startIcon={<CloudUpIcon />} onClick={onImport}>
            Import hands
          </Button>
          <Button variant="outlined" startIcon={<FolderIcon />} onClick={onAddFolder}>
            Add a folder
          </Button>
        </Box>
      </Box>
    </Box>
  );
}
