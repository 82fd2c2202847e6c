import { Avatar, ButtonBase, Divider, ListSubheader, Menu, MenuItem, Typography } from '@mui/material';
import { LateTooltip } from '../../ui/LateTooltip';
import { useState } from 'react';
import { siteAddress } from '../../lib/config';
import { openUrl } from '../../lib/shell';
import { useOpenedOnce } from '../../ui/useOpenedOnce';

export function AccountMenu(props: { email: string; expanded: boolean; signingOut: boolean; onLogOut: () => void }) {
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const menuMounted = useOpenedOnce(anchor !== null);
  const initial = props.email.charAt(0).toUpperCase() || '?';
  return (
    <>
      <ButtonBase
        aria-label="Account"
        onClick={(event) => setAnchor(event.currentTarget)}
        sx={{ width: '100%', justifyContent: props.expanded ? 'flex-start' : 'center', gap: 1.25, p: 1, borderRadius: 2 }}
      >
        <Avatar sx={{ width: 34, height: 34, fontSize: 15, bgcolor: '#FC4C02' }}>{initial}</Avatar>
        {props.expanded && (
          <LateTooltip title={props.email}>
            <Typography variant="body2" noWrap sx={{ minWidth: 0 }}>
              {props.email}
            </Typography>
          </LateTooltip>
        )}
      </ButtonBase>
      {menuMounted && (
        <Menu
          open={anchor !== null}
          anchorEl={anchor}
          onClose={() => setAnchor(null)}
          anchorOrigin={{ vertical: 'top', horizontal: 'right' }}
          transformOrigin={{ vertical: 'bottom', horizontal: 'left' }}
          slotProps={{ paper: { sx: { minWidth: 232 } } }}
        >
          {/* A heading, which the menu's arrows pass over: they go from entry to entry, and the menu
              opens with the focus on its first entry. */}
          <ListSubheader component="div" sx={{ position: 'static', px: 2, py: 1, lineHeight: 1.43, color: 'text.primary' }}>
            <Typography variant="body2" fontWeight={700}>
              {props.email}
            </Typography>
          </ListSubheader>
          <Divider />
          <MenuItem
            onClick={() => {
              setAnchor(null);
              openUrl(`${siteAddress}/account`).catch(() => undefined);
            }}
          >
            Account and billing
          </MenuItem>
          <Divider />
          <MenuItem disabled={props.signingOut} onClick={props.onLogOut}>
            {props.signingOut ? 'Signing out…' : 'Log out'}
          </MenuItem>
        </Menu>
      )}
    </>
  );
}
