import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { expect, it, vi } from 'vitest';
import { ErrorBoundary } from './ErrorBoundary';

function Fragile({ reply }: { reply: unknown }) {
  // A reply of the wrong shape, read as if it were right.
  return <p>{(reply as { rows: string[] }).rows.join(',')}</p>;
}

it('shows a failing page as text and keeps the rest of the window', async () => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  const { rerender } = render(
    <>
      <nav>sidebar</nav>
      <ErrorBoundary resetKey="hands">
        <Fragile reply={null} />
      </ErrorBoundary>
    </>,
  );
  expect(screen.getByRole('alert')).toHaveTextContent('This page could not be shown');
  expect(screen.getByText('sidebar')).toBeInTheDocument();
  rerender(
    <>
      <nav>sidebar</nav>
      <ErrorBoundary resetKey="tables">
        <Fragile reply={{ rows: ['a', 'b'] }} />
      </ErrorBoundary>
    </>,
  );
  expect(screen.getByText('a,b')).toBeInTheDocument();
  expect(screen.queryByRole('alert')).toBeNull();
  await userEvent.click(document.body);
});
