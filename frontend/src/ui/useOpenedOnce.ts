import { useState } from 'react';

/**
 * Whether an overlay has been open at least once. A closed overlay that was never opened is left
 * out of the page (its styled parts would be made and its hooks run for nothing while the window
 * draws its first frame); once opened it stays mounted, so its closing transition still plays.
 */
export function useOpenedOnce(open: boolean): boolean {
  const [opened, setOpened] = useState(open);
  if (open && !opened) setOpened(true);
  return opened || open;
}
