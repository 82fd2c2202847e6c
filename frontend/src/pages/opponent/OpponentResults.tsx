// The player's results against one opponent.
import { Box } from '@mui/material';
import type { Game } from './OpponentPreflop';

export interface OpponentResultsProps {
  opponent: { name: string; site: string; label?: string };
  size: string;
  game: Game | null;
}

// The results dashboard cannot yet limit its figures to the hands against one opponent: rather
// than show the player's overall results under the opponent's name, the view says so.
export function OpponentResults({ opponent }: OpponentResultsProps) {
  return (
    <Box data-testid="opponent-results" sx={{ p: 2, fontSize: 13, color: '#7a7a85' }}>
      Results against {opponent.label || opponent.name} are not available in this version.
    </Box>
  );
}
