// A sidebar page whose content is not part of this build: the page's frame with nothing in it.
import { Box, Typography } from '@mui/material';
import { TitleBar } from '../../ui/TitleBar';

export function EmptyPage({ name }: { name: string }) {
  return (
    <TitleBar>
      <Box data-testid={`page-${name.toLowerCase()}`} className="sv-page-body" sx={{ p: 3 }}>
        <Typography variant="h3">{name}</Typography>
        <Typography variant="body2" color="text.secondary" sx={{ mt: 1 }}>
          Nothing to show here.
        </Typography>
      </Box>
    </TitleBar>
  );
}
