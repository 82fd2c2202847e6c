// What the main frame hands every sidebar page: the pages take what they need of it.
import type { ReactNode } from 'react';
import type { Period } from '../lib/period';

export interface SidebarPageProps {
  /** Raised by the frame when the player's data may have changed: the data pages fetch again. */
  epoch: number;
  /** The room filter of the Database and Hands pages (empty: every room). */
  rooms: string[];
  onRooms: (rooms: string[]) => void;
  /** The period of the Database and Hands pages; the setter also stores it. */
  period: Period;
  onPeriod: (period: Period) => void;
  /** What the Database page shows when it counts no hands. */
  noHands: ReactNode;
}
