// A screenshot over the page: a click on it or on the dimmed ground, or Escape, closes it.
import { Box, Modal } from '@mui/material';

export function ImageViewer({ url, onClose }: { url: string; onClose: () => void }) {
  return (
    <Modal open onClose={onClose} slotProps={{ backdrop: { sx: { background: 'rgba(0, 0, 0, 0.6)' } } }} sx={{ zIndex: 2000 }}>
      <Box data-testid="image-viewer" onClick={onClose} sx={{ position: 'fixed', inset: 0, display: 'grid', placeItems: 'center', outline: 'none' }}>
        <Box component="img" src={url} alt="" sx={{ maxHeight: '88vh', maxWidth: '94vw', display: 'block' }} />
      </Box>
    </Modal>
  );
}
