import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { expect, it, vi } from 'vitest';
import { installFakeBridge } from '../../lib/testing/fakeBridge';
import { UPDATE_GONE, UPDATE_NOT_STARTED, UpdateButton, updateFailure, updateLabel, updateTitle } from './UpdateButton';

const PENDING = { version: '0.1.4', notes: 'Faster HUD', bytes: 1234 };

it.each([
  { pending: PENDING, error: null, title: 'Version 0.1.4\nFaster HUD' },
  { pending: { ...PENDING, notes: '' }, error: null, title: 'Version 0.1.4' },
  { pending: PENDING, error: 'no update is ready', title: 'no update is ready' },
])('titles $pending.notes / $error as "$title"', ({ pending, error, title }) => {
  expect(updateTitle(pending, error)).toBe(title);
});

it.each([
  { busy: true, phase: null, error: null, label: 'Updating…' },
  { busy: true, phase: 'Downloading 0.1.4…', error: null, label: 'Downloading 0.1.4…' },
  { busy: false, phase: 'Checking for a newer version…', error: null, label: 'Update' },
  { busy: false, phase: null, error: 'no update is ready', label: 'Retry update' },
])('labels busy=$busy phase=$phase error=$error "$label"', ({ busy, phase, error, label }) => {
  expect(updateLabel(busy, phase, error)).toBe(label);
});

it('shows nothing while no installer is pending, and appears when one is ready', async () => {
  const bridge = installFakeBridge(window, { answers: { update_pending: [{ ok: null }, { ok: PENDING }] } });
  const { container } = render(<UpdateButton />);
  await waitFor(() => expect(bridge.callsOf('update_pending')).toHaveLength(1));
  expect(container).toBeEmptyDOMElement();
  await waitFor(() => expect(bridge.listenerCount('update://ready')).toBe(1));
  await act(async () => bridge.emit('update://ready', '0.1.4'));
  const button = await screen.findByRole('button', { name: 'Update' });
  expect(button).toHaveAttribute('title', 'Version 0.1.4\nFaster HUD');
  expect(button).toHaveStyle({ color: '#131313', borderRadius: '5px', padding: '3px 9px', fontSize: '10px', opacity: '1' });
  expect(button.style.background).toBe('var(--primary, #fb4e04)');
});

it('a rejected query leaves the button as it was', async () => {
  const bridge = installFakeBridge(window, { answers: { update_pending: [{ ok: PENDING }, { error: 'gone' }] } });
  render(<UpdateButton />);
  await screen.findByRole('button', { name: 'Update' });
  await act(async () => bridge.emit('update://ready', '0.1.5'));
  await waitFor(() => expect(bridge.callsOf('update_pending')).toHaveLength(2));
  expect(screen.getByRole('button', { name: 'Update' })).toBeInTheDocument();
});

it('a phase while idle changes nothing; a click clears it and shows the phases while busy', async () => {
  const bridge = installFakeBridge(window, {
    answers: { update_pending: { ok: PENDING }, update_install_and_restart: { hang: true } },
  });
  render(<UpdateButton />);
  const button = await screen.findByRole('button', { name: 'Update' });
  await waitFor(() => expect(bridge.listenerCount('update://phase')).toBe(1));
  await act(async () => bridge.emit('update://phase', 'Checking for a newer version…'));
  expect(button).toHaveTextContent('Update');

  await userEvent.click(button);
  expect(button).toHaveTextContent('Updating…');
  expect(button).toBeDisabled();
  expect(button).toHaveStyle({ cursor: 'default', opacity: '0.7' });
  for (const phase of ['Checking for a newer version…', 'Downloading 0.1.5…', 'Starting the installer…']) {
    await act(async () => bridge.emit('update://phase', phase));
    expect(button).toHaveTextContent(phase);
  }
  expect(bridge.callsOf('update_install_and_restart')).toHaveLength(1);
});

const NOT_STARTED = 'could not start the installer: cannot create a private folder in /tmp/x: Not a directory (os error 20)';

it.each([
  ['no update is ready', UPDATE_GONE],
  [NOT_STARTED, UPDATE_NOT_STARTED],
  ['pending slot poisoned: x', UPDATE_NOT_STARTED],
])("the program's %j reads as a plain sentence, its text kept behind it", (reason, text) => {
  expect(updateFailure(reason)).toEqual({ text, detail: reason });
});

it("a failure turns it red with a plain sentence as its title, the program's text in the log; a click runs the whole command again", async () => {
  const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
  const bridge = installFakeBridge(window, {
    answers: {
      update_pending: { ok: PENDING },
      update_install_and_restart: [{ error: NOT_STARTED }, { hang: true }],
    },
  });
  render(<UpdateButton />);
  await userEvent.click(await screen.findByRole('button', { name: 'Update' }));
  const retry = await screen.findByRole('button', { name: 'Retry update' });
  expect(retry).toHaveAttribute('title', UPDATE_NOT_STARTED);
  expect(errors).toHaveBeenCalledWith('[selvanite] update not installed', NOT_STARTED);
  errors.mockRestore();
  expect(retry.style.background).toBe('rgb(245, 55, 55)');
  expect(retry).toBeEnabled();
  expect(bridge.callsOf('update_pending')).toHaveLength(1); // not asked again

  await userEvent.click(retry);
  expect(retry).toHaveTextContent('Updating…');
  expect(retry).toHaveAttribute('title', 'Version 0.1.4\nFaster HUD');
  expect(bridge.callsOf('update_install_and_restart')).toHaveLength(2);
});

it('mounted again during an install, it starts from a fresh query, not busy', async () => {
  const bridge = installFakeBridge(window, {
    answers: { update_pending: { ok: PENDING }, update_install_and_restart: { hang: true } },
  });
  const first = render(<UpdateButton />);
  await userEvent.click(await screen.findByRole('button', { name: 'Update' }));
  first.unmount();
  await waitFor(() => expect(bridge.listenerCount('update://phase')).toBe(0));
  render(<UpdateButton />);
  expect(await screen.findByRole('button', { name: 'Update' })).toBeEnabled();
  expect(bridge.callsOf('update_pending')).toHaveLength(2);
});
