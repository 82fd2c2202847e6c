import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { UserHandImportModal } from './UserHandImportModal';

// The dialog as the main page holds it: mounted closed, opened and closed by the player.
function Holder() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Import
      </button>
      <UserHandImportModal open={open} onClose={() => setOpen(false)} onFiles={() => undefined} isAdmin={false} />
    </>
  );
}

describe('the Import Hands dialog', () => {
  // The chooser is closed without a folder: the dialog goes back to offering the upload, on its
  // first opening and on a later one, instead of reading for ever with its button disabled.
  it('offers the upload again after the folder chooser is cancelled, each time it is opened', async () => {
    render(<Holder />);
    for (let opening = 0; opening < 2; opening += 1) {
      fireEvent.click(screen.getByRole('button', { name: 'Import' }));
      const pick = await screen.findByTestId('import-pick');
      fireEvent.click(pick);
      expect(pick).toHaveTextContent('Reading your folder…');
      expect(pick).toBeDisabled();

      fireEvent(screen.getByTestId('import-folder-input'), new Event('cancel'));
      expect(screen.getByTestId('import-pick')).toHaveTextContent('Upload Hands Folder');
      expect(screen.getByTestId('import-pick')).toBeEnabled();
      expect(screen.queryByTestId('import-reading')).toBeNull();
      fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
      await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    }
  });
});
