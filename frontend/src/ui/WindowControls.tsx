// Minimise, maximise or restore, and close, drawn by the page on the undecorated window.
import { memo, useEffect, useState, type ReactNode } from 'react';
import { windowControls } from '../lib/shell';
import { CloseGlyph, MaximiseGlyph, MinimiseGlyph, RestoreGlyph } from './icons';
import { PlainButton } from './PlainButton';
import { useWindowWidth } from './useWindowSize';
import styles from './WindowControls.module.css';

const ignore = () => undefined;

function ControlButton(props: { name: string; onClick: () => void; danger?: boolean; children: ReactNode }) {
  const narrow = useWindowWidth() < 1200;
  return (
    <PlainButton
      aria-label={props.name}
      title={props.name}
      onClick={props.onClick}
      className={[styles.control, narrow && styles.narrow, props.danger && styles.danger].filter(Boolean).join(' ')}
    >
      {props.children}
    </PlainButton>
  );
}

// Memoised: it takes no props, so a page that draws again does not draw the buttons again.
export const WindowControls = memo(function WindowControls() {
  const [maximised, setMaximised] = useState(false);

  useEffect(() => {
    let live = true;
    const read = () => void windowControls.isMaximized().then((answer) => live && setMaximised(Boolean(answer)), ignore);
    read();
    window.addEventListener('resize', read);
    return () => {
      live = false;
      window.removeEventListener('resize', read);
    };
  }, []);

  return (
    <div className={styles.controls} data-selvanite-drag-region="false">
      <ControlButton name="Minimize" onClick={() => void windowControls.minimize().catch(ignore)}>
        <MinimiseGlyph />
      </ControlButton>
      <ControlButton name={maximised ? 'Restore' : 'Maximize'} onClick={() => void windowControls.toggleMaximize().catch(ignore)}>
        {maximised ? (
          <span style={{ display: 'inline-flex', transform: 'scaleX(-1)' }}>
            <RestoreGlyph />
          </span>
        ) : (
          <MaximiseGlyph />
        )}
      </ControlButton>
      <ControlButton name="Close" danger onClick={() => void windowControls.close().catch(ignore)}>
        <CloseGlyph />
      </ControlButton>
    </div>
  );
});
