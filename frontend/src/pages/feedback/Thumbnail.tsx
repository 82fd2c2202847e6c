// Screenshot thumbnails: a prepared or cached picture, or one of an earlier feedback that is
// fetched once its card comes into view.
import { Box, ButtonBase, Typography } from '@mui/material';
import { useEffect, useRef, useState, type RefObject } from 'react';
import { failureText } from './feedbackApi';
import { cachedScreenshot, loadScreenshot } from './screenshotCache';

export function Thumbnail({ url, onOpen }: { url: string; onOpen: (url: string) => void }) {
  return (
    <ButtonBase aria-label="Open the image" onClick={() => onOpen(url)} sx={{ borderRadius: 1, overflow: 'hidden' }}>
      <Box component="img" src={url} alt="" sx={{ display: 'block', maxHeight: 288, maxWidth: '100%' }} />
    </ButtonBase>
  );
}

const placeholder = { width: 220, height: 124, background: '#fafafa', borderRadius: 1, border: '1px solid #e9e9eb' } as const;

/** Calls back once the element comes into view (at once where the page cannot tell). */
function useInView<T extends Element>(): [RefObject<T | null>, boolean] {
  const ref = useRef<T>(null);
  const [seen, setSeen] = useState(false);
  useEffect(() => {
    if (seen) return;
    const element = ref.current;
    if (!element || typeof IntersectionObserver === 'undefined') {
      setSeen(true);
      return;
    }
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((e) => e.isIntersecting)) {
        setSeen(true);
        observer.disconnect();
      }
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [seen]);
  return [ref, seen];
}

export function StoredScreenshot({ id, onOpen }: { id: string; onOpen: (url: string) => void }) {
  const [url, setUrl] = useState<string | null>(() => cachedScreenshot(id) ?? null);
  const [error, setError] = useState<string | null>(null);
  const [ref, inView] = useInView<HTMLDivElement>();

  useEffect(() => {
    if (url !== null || !inView) return;
    let live = true;
    loadScreenshot(id).then(
      (loaded) => live && setUrl(loaded),
      (failure: unknown) => {
        console.error(`[feedback] screenshot ${id}`, failure);
        if (live) setError(failureText(failure).text);
      },
    );
    return () => {
      live = false;
    };
  }, [id, url, inView]);

  if (url !== null) return <Thumbnail url={url} onOpen={onOpen} />;
  if (error !== null) {
    return (
      <Typography data-testid="screenshot-error" variant="caption" sx={{ color: '#ef3f3f', maxWidth: 220 }}>
        {error}
      </Typography>
    );
  }
  return <Box ref={ref} data-testid="screenshot-placeholder" sx={placeholder} />;
}
