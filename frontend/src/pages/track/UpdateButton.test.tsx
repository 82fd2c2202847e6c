import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { expect, it } from 'vitest';
import { installFakeBridge } from '../../lib/testing/fakeBridge';
import { UpdateButton } from './UpdateButton';

const PENDING = { version: '0.1.4', notes: 'Faster HUD', bytes: 1234 };

it('shows nothing while no installer is pending, and appears when one is ready', async () => {
  const bridge = installFakeBridge(window, { answers: { update_pending: [{ ok: null }, { ok: PENDING }] } });
  const { container } = render(<UpdateButton />);
  await waitFor(() => expect(bridge.callsOf('update_pending')).toHaveLength(1));
  expect(container).toBeEmptyDOMElement();
  await waitFor(() => expect(bridge.listenerCount('update://ready')).toBe(1));
  await act(async () => bridge.emit('update://ready', '0.1.4'));
  expect(await screen.findByRole('button', { name: 'Update' })).toBeInTheDocument();
});

it.each([
  { answer: { hang: true } as const, phases: ['Downloading 40 %'], shown: 'Downloading 40 %' },
  { answer: { hang: true } as const, phases: [], shown: 'Updating…' },
  { answer: { error: 'could not start the installer: denied' }, phases: [], shown: 'Retry update' },
])('installs on a click and shows "$shown"', async ({ answer, phases, shown }) => {
  const bridge = installFakeBridge(window, { answers: { update_pending: { ok: PENDING }, update_install_and_restart: answer } });
  render(<UpdateButton />);
  await userEvent.click(await screen.findByRole('button', { name: 'Update' }));
  for (const phase of phases) await act(async () => bridge.emit('update://phase', phase));
  expect(await screen.findByText(shown)).toBeInTheDocument();
  expect(bridge.callsOf('update_install_and_restart')).toHaveLength(1);
});
