// The Import Hands dialog: the player picks a folder of hand histories, whose files the page then
// uploads in chunks (useHandsCorpusActions); an administrator may instead have the web service
// import a folder that lies on its own machine.
import { Alert, Box, Button, Dialog, DialogContent, DialogTitle, LinearProgress, TextField, Typography } from '@mui/material';
import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText as userErrorText } from '../../../lib/errorText';
import { CloudUpIcon } from '../../../ui/icons';
import { historyFiles, MAX_FILE_BYTES, relativePath } from './importFiles';
import { leaveGuard } from './leaveGuard';

export const NO_FILES = 'No .txt, .xml, or .zip files found in the selected folder.';
export const FROM_PATH_ROUTE = '/api/user-hand-import/from-path';
const CLOSE_AFTER_START_MS = 500;

export interface UserHandImportModalProps {
  open: boolean;
  onClose: () => void;
  /** The kept files of a picked folder; the dialog has closed itself. */
  onFiles: (files: File[]) => void;
  isAdmin: boolean;
  /** An import is under way: another cannot start until it has ended. */
  busy?: boolean;
}

export const BUSY_TEXT = 'An import is under way: its progress shows at the foot of the window. You can import more hands once it has finished.';

async function importFromPath(folderPath: string): Promise<string> {
  const response = await fetch(FROM_PATH_ROUTE, { method: 'POST', body: JSON.stringify({ folder_path: folderPath }) });
  let body: { ok?: unknown; error?: unknown; upload_batch_id?: unknown } = {};
  try {
    const parsed: unknown = await response.json();
    if (parsed && typeof parsed === 'object') body = parsed;
  } catch {
    // Not JSON: no "ok".
  }
  if (!response.ok || body.ok !== true) {
    throw new Error(typeof body.error === 'string' && body.error !== '' ? body.error : `Import failed (${response.status})`);
  }
  const batch = body.upload_batch_id;
  return typeof batch === 'string' || typeof batch === 'number' ? String(batch) : '';
}

export function UserHandImportModal({ open, onClose, onFiles, isAdmin, busy = false }: UserHandImportModalProps) {
  const input = useRef<HTMLInputElement>(null);
  const [reading, setReading] = useState(false);
  const [error, setError] = useState('');
  const [success, setSuccess] = useState('');
  const [folderPath, setFolderPath] = useState('');
  const [importing, setImporting] = useState(false);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  // The chooser closed without a folder. The input lives in the dialog's portal, which is filled
  // only after the dialog's first drawing (an effect of the opening would find no input yet): it
  // is watched from the moment the element exists, at every opening.
  const inputRef = useCallback((element: HTMLInputElement | null) => {
    input.current = element;
    if (!element) return undefined;
    const cancelled = () => setReading(false);
    element.addEventListener('cancel', cancelled);
    return () => {
      element.removeEventListener('cancel', cancelled);
      if (input.current === element) input.current = null;
    };
  }, []);

  const picked = (list: FileList | null) => {
    setReading(false);
    const files = list ? [...list] : [];
    if (input.current) input.current.value = ''; // the same folder may be picked again
    if (files.length === 0) return;
    setError('');
    leaveGuard.hold();
    const kept = historyFiles(files);
    const tooLarge = kept.find((file) => file.size > MAX_FILE_BYTES);
    if (kept.length === 0 || tooLarge) {
      leaveGuard.release();
      setError(tooLarge ? `${relativePath(tooLarge)} is larger than 256 MB and cannot be uploaded.` : NO_FILES);
      return;
    }
    onClose();
    onFiles(kept);
  };

  const startFromPath = async () => {
    const path = folderPath.trim();
    if (path === '') {
      setError('Enter a folder path on the server.');
      return;
    }
    setImporting(true);
    setError('');
    setSuccess('');
    try {
      const batch = await importFromPath(path);
      if (!live.current) return;
      setSuccess(`Import started (from path). batch=${batch}`);
      setTimeout(() => {
        onClose();
        if (live.current) setImporting(false);
      }, CLOSE_AFTER_START_MS);
    } catch (failure) {
      if (!live.current) return;
      setError(userErrorText(failure, 'Import failed'));
      setImporting(false);
    }
  };

  return (
    <Dialog open={open} onClose={onClose} fullWidth maxWidth="sm" aria-labelledby="import-hands-title">
      <DialogTitle id="import-hands-title" sx={{ pb: 0 }}>
        Import Hands
        <Typography component="div" variant="body2" sx={{ color: 'text.secondary' }}>
          Upload hand histories for analysis
        </Typography>
      </DialogTitle>
      <DialogContent sx={{ display: 'flex', flexDirection: 'column', gap: 2, pt: '16px !important' }}>
        {error !== '' && (
          <Alert severity="error" data-testid="import-error">
            {error}
          </Alert>
        )}
        {busy && (
          <Alert severity="info" data-testid="import-busy">
            {BUSY_TEXT}
          </Alert>
        )}
        {success !== '' && (
          <Alert severity="success" data-testid="import-success">
            {success}
          </Alert>
        )}
        <Typography variant="body2">Select the folder that contains your hand histories.</Typography>
        <input
          ref={inputRef}
          data-testid="import-folder-input"
          type="file"
          hidden
          // Out of Tab order: the dialog's focus trap takes it for its first stop and, unable to
          // focus it, left the focus on its own edge, then on the page behind and the dialog's box.
          tabIndex={-1}
          // A folder: the program's file chooser offers folders for inputs that accept directories.
          accept="inode/directory"
          {...{ webkitdirectory: '', directory: '' }}
          multiple
          onChange={(event) => picked(event.target.files)}
        />
        <Box>
          <Button
            data-testid="import-pick"
            variant="contained"
            startIcon={<CloudUpIcon />}
            disabled={reading || importing || busy}
            onClick={() => {
              setReading(true);
              input.current?.click();
            }}
          >
            {reading ? 'Reading your folder…' : 'Upload Hands Folder'}
          </Button>
        </Box>
        {reading && (
          <Box data-testid="import-reading">
            <LinearProgress />
            <Typography variant="caption" sx={{ color: 'text.secondary' }}>
              Your browser is reading the folder — large folders take a moment.
            </Typography>
          </Box>
        )}
        {isAdmin && (
          <Box sx={{ display: 'flex', gap: 1, alignItems: 'flex-start' }}>
            <TextField
              label="Local Folder Path"
              placeholder={'C:\\\\Users\\\\...\\\\HandHistory'}
              size="small"
              fullWidth
              value={folderPath}
              disabled={importing}
              onChange={(event) => setFolderPath(event.target.value)}
            />
            <Button variant="outlined" disabled={importing || reading || busy} onClick={() => void startFromPath()}>
              {importing ? 'Importing…' : 'Import'}
            </Button>
          </Box>
        )}
      </DialogContent>
    </Dialog>
  );
}
