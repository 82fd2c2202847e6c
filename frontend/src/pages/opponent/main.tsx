import { Box, Typography } from '@mui/material';
import { installApiTransport } from '../../lib/apiTransport';
import { startEdition } from '../../lib/edition';
import { accessToken } from '../../lib/supabase';
import { renderPage } from '../../ui/PageRoot';

installApiTransport(accessToken);
void startEdition();
renderPage(
  <Box sx={{ p: 3 }}>
    <Typography variant="body1" color="text.secondary">
      Waiting for the opponent…
    </Typography>
  </Box>,
);
