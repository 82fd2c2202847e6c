// Whether the signed-in player is an administrator, looked up again at every change of user.
import { useEffect, useState } from 'react';
import { adminEmails } from '../../../lib/config';
import { currentUser, onUserChange } from '../../../lib/currentUser';
import { afterFirstPaint } from '../../../lib/firstPaint';

export function useIsAdmin(admins: readonly string[] = adminEmails): boolean {
  const [admin, setAdmin] = useState(false);
  useEffect(() => {
    let live = true;
    const check = () =>
      currentUser().then(
        (user) => live && setAdmin(!!user?.email && admins.includes(user.email.toLowerCase())),
        () => live && setAdmin(false),
      );
    // Asked once the window's first frame is drawn: that frame shows nothing of it.
    const cancelFirst = afterFirstPaint(() => void check());
    const stop = onUserChange(() => void check());
    return () => {
      live = false;
      cancelFirst();
      stop();
    };
  }, [admins]);
  return admin;
}
