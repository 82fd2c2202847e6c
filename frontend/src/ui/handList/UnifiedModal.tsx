// The dialog of the hands pages: no title bar, over a dimmed backdrop; a click on the backdrop or
// Escape (for the topmost dialog) closes it, and the page does not scroll meanwhile. The backdrop is
// not blurred: where the desktop has no graphics driver, a blur behind the dialog was most of the
// cost of every frame the dialog draws.
import { Box, Modal } from '@mui/material';
import type { ReactNode } from 'react';

export function UnifiedModal({
  open,
  onClose,
  layer = 1400,
  label,
  children,
}: {
  open: boolean;
  onClose: () => void;
  layer?: number;
  label: string;
  children: ReactNode;
}) {
  return (
    <Modal
      open={open}
      onClose={onClose}
      aria-label={label}
      sx={{ zIndex: layer, display: 'grid', placeItems: 'center', p: 2 }}
      slotProps={{ backdrop: { sx: { background: 'rgba(0,0,0,0.4)' } } }}
    >
      <Box
        role="dialog"
        aria-modal="true"
        aria-label={label}
        sx={{
          width: '100%',
          maxWidth: 1200,
          maxHeight: '88vh',
          height: '80vh',
          borderRadius: '12px',
          background: '#fafafa',
          overflow: 'hidden',
          outline: 'none',
          position: 'relative',
          display: 'flex',
          flexDirection: 'column',
        }}
      >
        {children}
      </Box>
    </Modal>
  );
}
