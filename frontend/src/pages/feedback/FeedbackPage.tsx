// The Feedback page: a composer for a report with screenshots, and the player's earlier feedback
// with its status and the product's reply.
import { Box, ButtonBase, IconButton, Paper, TextField, Tooltip, Typography } from '@mui/material';
import { useCallback, useEffect, useRef, useState, type ClipboardEvent, type KeyboardEvent } from 'react';
import type { PlayerError } from '../../lib/errorText';
import { appVersion } from '../../lib/shell';
import { errorTip } from '../../ui/ErrorDetail';
import { SlowNotice, slowText, useSlow } from '../../ui/slowService';
import { TitleBar } from '../../ui/TitleBar';
import type { SidebarPageProps } from '../../ui/sidebarPage';
import { failureText, listFeedback, sendFeedback, STATUS_LABELS, type FeedbackItem } from './feedbackApi';
import { ArrowUpIcon, ImagePlusIcon, SmallCrossIcon } from './icons';
import { ImageViewer } from './ImageViewer';
import { imagesAfterSend, textAfterSend } from './composer';
import { cacheScreenshot } from './screenshotCache';
import { IMAGE_LIMIT, pictureFiles, PICKER_TYPES, prepareScreenshot, TEXT_LIMIT } from './screenshot';
import { StoredScreenshot, Thumbnail } from './Thumbnail';

export const CUT_TEXT = `Only the first ${TEXT_LIMIT.toLocaleString('en-US')} characters were kept: a feedback holds no more. Send the rest in another one.`;
export const SLOW_SEND = slowText('Your feedback will be sent as soon as it does: keep this page open until then.');
export const SLOW_LIST = slowText('Your earlier feedback will show as soon as it does; you can write and send yours meanwhile.');

const createdText = (createdAt: string) => {
  const date = new Date(createdAt);
  if (createdAt === '' || Number.isNaN(date.getTime())) return createdAt;
  return new Intl.DateTimeFormat(undefined, { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' }).format(date);
};

function FeedbackCard({ item, onOpen }: { item: FeedbackItem; onOpen: (url: string) => void }) {
  const status = STATUS_LABELS[item.status];
  return (
    <Paper data-testid="feedback-item" sx={{ background: '#fafafa', p: 2 }}>
      <Box sx={{ display: 'flex', alignItems: 'center', mb: 1 }}>
        <Typography variant="caption" color="text.secondary">
          {createdText(item.createdAt)}
        </Typography>
        {status && (
          <Typography data-testid="feedback-status" variant="caption" sx={{ ml: 'auto', fontWeight: 600, color: status.colour }}>
            {status.label}
          </Typography>
        )}
      </Box>
      {item.body !== '' && (
        <Typography variant="body2" sx={{ whiteSpace: 'pre-wrap', overflowWrap: 'anywhere', wordBreak: 'break-word' }}>
          {item.body}
        </Typography>
      )}
      {item.media.length > 0 && (
        <Box sx={{ display: 'flex', flexWrap: 'wrap', gap: 1, mt: 1 }}>
          {item.media.map((id, i) => (
            <StoredScreenshot key={`${id}:${i}`} id={id} onOpen={onOpen} />
          ))}
        </Box>
      )}
      {item.reply !== '' && (
        <Box data-testid="feedback-reply" sx={{ background: '#efeff0', borderRadius: 1, p: 1.5, mt: 1.5 }}>
          <Typography variant="body2" sx={{ fontWeight: 700 }}>
            Tavelrune
          </Typography>
          <Typography variant="body2" sx={{ whiteSpace: 'pre-wrap', overflowWrap: 'anywhere' }}>
            {item.reply}
          </Typography>
        </Box>
      )}
    </Paper>
  );
}

export default function FeedbackPage(_props: Partial<SidebarPageProps>) {
  const [items, setItems] = useState<FeedbackItem[] | null>(null);
  const [text, setText] = useState('');
  const [images, setImages] = useState<string[]>([]);
  const [preparing, setPreparing] = useState(0);
  const [sending, setSending] = useState(false);
  // Counts the sends started, so that a slow one is told from the next.
  const [sends, setSends] = useState(0);
  const [listing, setListing] = useState(true);
  const [error, setError] = useState<PlayerError | null>(null);
  const [version, setVersion] = useState<string | null>(null);
  const [viewing, setViewing] = useState<string | null>(null);
  // A paste that the text limit cut: said until the text is shorter again.
  const [cut, setCut] = useState(false);
  const mounted = useRef(true);
  const imagesNow = useRef<string[]>([]);
  imagesNow.current = images;
  const picker = useRef<HTMLInputElement>(null);

  useEffect(() => {
    mounted.current = true;
    const controller = new AbortController();
    listFeedback(controller.signal)
      .then(
        (list) => mounted.current && setItems(list),
        (failure: unknown) => {
          if (controller.signal.aborted) return;
          console.error('[feedback] list', failure);
          if (mounted.current) setError(failureText(failure));
        },
      )
      .finally(() => mounted.current && setListing(false));
    appVersion().then(
      (v) => mounted.current && setVersion(typeof v === 'string' ? v : null),
      (failure: unknown) => console.error('[feedback] app version', failure),
    );
    return () => {
      mounted.current = false;
      controller.abort();
    };
  }, []);

  const addFiles = useCallback(async (files: File[]) => {
    const room = IMAGE_LIMIT - imagesNow.current.length;
    const taken = pictureFiles(files).slice(0, Math.max(0, room));
    if (taken.length === 0) return;
    setError(null);
    setPreparing((n) => n + taken.length);
    for (const file of taken) {
      try {
        const url = await prepareScreenshot(file);
        if (mounted.current) setImages((list) => (list.length < IMAGE_LIMIT ? [...list, url] : list));
      } catch (failure) {
        if (mounted.current) setError(failureText(failure));
      } finally {
        if (mounted.current) setPreparing((n) => n - 1);
      }
    }
  }, []);

  const canSend = !sending && preparing === 0 && (text.trim() !== '' || images.length > 0);
  const slowSend = useSlow(sending ? sends : null);
  const slowList = useSlow(listing ? 'list' : null);

  const send = async () => {
    if (!canSend) return;
    const sent = { text, images };
    setSending(true);
    setSends((n) => n + 1);
    setError(null);
    try {
      const item = await sendFeedback({ app: 'tavelrune', version, text: sent.text, images: sent.images });
      if (item) item.media.forEach((id, i) => sent.images[i] !== undefined && cacheScreenshot(id, sent.images[i]));
      else console.error('[feedback] send', 'the reply holds no readable item');
      if (!mounted.current) return;
      if (item) setItems((list) => [item, ...(list ?? []).filter((old) => old.id !== item.id)]);
      // Words and pictures added while the send waited are the start of the next one.
      setText((now) => textAfterSend(now, sent.text));
      setImages((now) => imagesAfterSend(now, sent.images));
    } catch (failure) {
      console.error('[feedback] send', failure);
      if (mounted.current) setError(failureText(failure));
    } finally {
      if (mounted.current) setSending(false);
    }
  };

  const onPaste = (event: ClipboardEvent) => {
    const files = pictureFiles(event.clipboardData?.files ?? []);
    if (files.length === 0) {
      const field = event.target as HTMLTextAreaElement;
      const replaced = Math.abs((field.selectionEnd ?? 0) - (field.selectionStart ?? 0));
      const pasted = event.clipboardData?.getData('text/plain') ?? '';
      if (text.length - replaced + pasted.length > TEXT_LIMIT) setCut(true);
      return;
    }
    event.preventDefault();
    void addFiles(files);
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      void send();
    }
  };

  return (
    <TitleBar>
      <Box data-testid="page-feedback" className="sv-page-body" sx={{ px: 2, pt: 2, pb: 3 }}>
        <Box sx={{ maxWidth: 760, mx: 'auto', display: 'flex', flexDirection: 'column', gap: 2 }}>
          <Paper data-testid="feedback-composer" sx={{ background: '#fafafa', p: 2 }}>
            {images.length > 0 && (
              <Box sx={{ display: 'flex', flexWrap: 'wrap', gap: 1, mb: 1 }}>
                {images.map((url, i) => (
                  <Box key={`${i}:${url.length}`} sx={{ position: 'relative' }}>
                    <Thumbnail url={url} onOpen={setViewing} />
                    <IconButton
                      size="small"
                      aria-label="Remove"
                      title="Remove"
                      onClick={() => setImages((list) => list.filter((_, at) => at !== i))}
                      sx={{ position: 'absolute', top: 2, right: 2, background: 'rgba(255,255,255,0.85)', p: 0.25 }}
                    >
                      <SmallCrossIcon sx={{ fontSize: 14 }} />
                    </IconButton>
                  </Box>
                ))}
              </Box>
            )}
            <TextField
              multiline
              fullWidth
              minRows={3}
              maxRows={14}
              placeholder="Bug, idea, request…"
              value={text}
              onChange={(e) => {
                const next = e.target.value.slice(0, TEXT_LIMIT);
                setText(next);
                if (next.length < TEXT_LIMIT) setCut(false);
              }}
              onPaste={onPaste}
              onKeyDown={onKeyDown}
              slotProps={{ htmlInput: { maxLength: TEXT_LIMIT, 'aria-label': 'Feedback' } }}
            />
            {cut && (
              <Typography data-testid="feedback-cut" role="status" variant="caption" sx={{ display: 'block', mt: 0.5, color: 'text.secondary' }}>
                {CUT_TEXT}
              </Typography>
            )}
            <Box sx={{ display: 'flex', alignItems: 'center', gap: 1, mt: 1, minWidth: 0 }}>
              {images.length < IMAGE_LIMIT && (
                <ButtonBase
                  title="Add a screenshot (or paste one: Ctrl+V)"
                  onClick={() => picker.current?.click()}
                  sx={{ gap: 0.5, px: 1, py: 0.5, borderRadius: 999, fontSize: 13, flex: 'none' }}
                >
                  <ImagePlusIcon fontSize="small" />
                  Screenshot
                </ButtonBase>
              )}
              <input
                ref={picker}
                data-testid="screenshot-picker"
                type="file"
                multiple
                accept={PICKER_TYPES}
                hidden
                onChange={(e) => {
                  const files = [...(e.target.files ?? [])];
                  e.target.value = '';
                  void addFiles(files);
                }}
              />
              {error !== null && (
                <Tooltip title={errorTip(error.text, error.detail)}>
                  <Typography data-testid="feedback-error" noWrap sx={{ color: '#ef3f3f', fontSize: 13, minWidth: 0 }}>
                    {error.text}
                  </Typography>
                </Tooltip>
              )}
              <IconButton
                aria-label="Send"
                title="Send (Ctrl+Enter)"
                disabled={!canSend}
                onClick={() => void send()}
                sx={{
                  ml: 'auto',
                  flex: 'none',
                  background: '#FC4C02',
                  color: '#fff',
                  '&:hover': { background: '#D63F00' },
                  '&.Mui-disabled': { background: 'rgba(0,0,0,0.12)' },
                }}
              >
                <ArrowUpIcon fontSize="small" />
              </IconButton>
            </Box>
            {slowSend && (
              <Box sx={{ display: 'flex', justifyContent: 'center', mt: 1.5 }}>
                <SlowNotice text={SLOW_SEND} />
              </Box>
            )}
          </Paper>
          {slowList && (
            <Box sx={{ display: 'flex', justifyContent: 'center' }}>
              <SlowNotice text={SLOW_LIST} />
            </Box>
          )}
          {items?.map((item) => (
            <FeedbackCard key={item.id} item={item} onOpen={setViewing} />
          ))}
        </Box>
      </Box>
      {viewing !== null && <ImageViewer url={viewing} onClose={() => setViewing(null)} />}
    </TitleBar>
  );
}
