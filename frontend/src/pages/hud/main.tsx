import { Box, Typography } from '@mui/material';
import { startEdition } from '../../lib/edition';
import { renderPage } from '../../ui/PageRoot';

void startEdition();
renderPage(
  <Box sx={{ p: 1 }}>
    <Typography variant="body2" color="text.secondary">
      Waiting for table data…
    </Typography>
  </Box>,
);
