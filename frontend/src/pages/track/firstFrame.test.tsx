import { act, fireEvent, screen } from '@testing-library/react';
import { createRoot } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { afterFirstPaint } from '../../lib/firstPaint';
import { AccountMenu } from './AccountMenu';
import { Sidebar } from './Sidebar';
import { StatusFooter } from './StatusFooter';

const ignore = () => undefined;
const STATUS = {
  api: '',
  signed_in: true,
  folders: [],
  synced_ago_s: 30,
  busy: false,
  error: null,
  marks_today: 2,
  marks_pending: 0,
  uploads: 0,
  save_error: null,
  rooms_without_folder: [],
};

type Parts = { Sidebar: typeof Sidebar; StatusFooter: typeof StatusFooter; AccountMenu: typeof AccountMenu };

function Frame({ expanded, parts = { Sidebar, StatusFooter, AccountMenu } }: { expanded: boolean; parts?: Parts }) {
  const props = { expanded };
  return (
    <>
      <parts.Sidebar
        expanded={props.expanded}
        page="database"
        onPage={ignore}
        autoImportOpen={false}
        onAutoImport={ignore}
        onImport={ignore}
        account={<parts.AccountMenu email="player@example.org" expanded={props.expanded} signingOut={false} onLogOut={ignore} />}
        version="0.1.3"
        update={null}
        onToggle={ignore}
      />
      <parts.StatusFooter
        status={STATUS}
        line={{ text: 'Synced 30 s ago', error: false, share: null }}
        live={{ hands: 12, start: 0 }}
        today={{ hands: 40, goal: 500 }}
        nowSeconds={600}
        hud
        onHud={ignore}
        onSync={ignore}
        onStar={ignore}
      />
    </>
  );
}

let unmount = ignore;
afterEach(() => {
  act(() => unmount());
  // The frame is drawn at last: what waits for it goes on.
  if (vi.isFakeTimers()) vi.advanceTimersToNextFrame();
  vi.useRealTimers();
});

describe('the main frame’s first drawing', () => {
  it('sets no state while it is committed, so start-up effects wait until it is drawn', async () => {
    // Outside act, as in the window: an update made during the commit would make React run the
    // passive effects at once, in the commit's own task.
    // No frame is drawn meanwhile: this is the frame's first drawing.
    vi.useFakeTimers({ toFake: ['requestAnimationFrame'] });
    const actEnvironment = (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT;
    (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = false;
    // Modules of their own: no frame of this window has been drawn for them yet, whatever ran before.
    vi.resetModules();
    const { useEffect, useLayoutEffect } = await import('react');
    const { createRoot: freshRoot } = await import('react-dom/client');
    const parts: Parts = {
      Sidebar: (await import('./Sidebar')).Sidebar,
      StatusFooter: (await import('./StatusFooter')).StatusFooter,
      AccountMenu: (await import('./AccountMenu')).AccountMenu,
    };
    let effectsRan = false;
    const seen = new Promise<boolean>((resolve) => {
      function Probe() {
        useLayoutEffect(() => queueMicrotask(() => resolve(effectsRan)), []);
        useEffect(() => void (effectsRan = true), []);
        return null;
      }
      const host = document.body.appendChild(document.createElement('div'));
      const root = freshRoot(host);
      root.render(
        <>
          <Frame expanded parts={parts} />
          <Frame expanded={false} parts={parts} />
          <Probe />
        </>,
      );
      unmount = () => {
        root.unmount();
        host.remove();
      };
    });
    try {
      expect(await seen).toBe(false);
    } finally {
      (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = actEnvironment;
    }
  });

  it('makes and inserts no theme styles while it is drawn', async () => {
    // No frame is drawn meanwhile, and modules of their own: the theme's style cache starts empty,
    // so a theme component drawn here would insert its styles again, whatever ran before.
    vi.useFakeTimers({ toFake: ['requestAnimationFrame'] });
    vi.resetModules();
    const { createRoot: freshRoot } = await import('react-dom/client');
    const { act: freshAct } = await import('react');
    const { Sidebar: FreshSidebar } = await import('./Sidebar');
    const { StatusFooter: FreshFooter } = await import('./StatusFooter');
    const { TitleBar } = await import('../../ui/TitleBar');
    const styles = () => document.querySelectorAll('style').length;
    const before = styles();
    const host = document.body.appendChild(document.createElement('div'));
    const root = freshRoot(host);
    unmount = () => {
      root.unmount();
      host.remove();
    };
    // What the frame shows first: the player's account and the page come later.
    await freshAct(async () =>
      root.render(
        <>
          {[true, false].map((expanded) => (
            <FreshSidebar
              key={String(expanded)}
              expanded={expanded}
              page="database"
              onPage={ignore}
              autoImportOpen={false}
              onAutoImport={ignore}
              onImport={ignore}
              account={null}
              version=""
              update={null}
              onToggle={ignore}
            />
          ))}
          <TitleBar />
          <FreshFooter
            status={null}
            line={{ text: 'Starting', error: false, share: null }}
            live={null}
            today={null}
            nowSeconds={0}
            hud
            onHud={ignore}
            onSync={ignore}
            onStar={ignore}
          />
        </>,
      ),
    );
    expect(host.querySelectorAll('button')).not.toHaveLength(0);
    expect(styles()).toBe(before);
  });

  it('names its tooltip elements by their tooltips, and shows each once drawn and hovered', async () => {
    const host = document.body.appendChild(document.createElement('div'));
    const root = createRoot(host);
    unmount = () => {
      root.unmount();
      host.remove();
    };
    act(() => root.render(<Frame expanded={false} />));
    for (const name of ['Database', 'Auto import', 'Expand sidebar']) expect(screen.getByRole('button', { name })).toBeInTheDocument();
    expect(screen.getByText('Synced 30 s ago')).toHaveAttribute('aria-label', 'Synced 30 s ago');
    expect(screen.getByTestId('marked-hands')).toHaveAttribute('aria-label', 'Marked hands (F9)');
    // Hovered once the frame is drawn, an entry shows its tooltip.
    await act(() => new Promise<void>((resolve) => afterFirstPaint(resolve)));
    fireEvent.mouseOver(screen.getByRole('button', { name: 'Database' }));
    expect(await screen.findByRole('tooltip')).toHaveTextContent('Database');
  });
});
