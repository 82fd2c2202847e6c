// The login card: provider tiles, then e-mail and password.
import { Box, ButtonBase, CircularProgress, Divider, Paper, Typography } from '@mui/material';
import { useState, type FormEvent, type ReactNode } from 'react';
import type { PlayerError } from '../../lib/errorText';
import { ErrorDetails } from '../../ui/ErrorDetail';

export type Provider = 'google' | 'facebook';

export interface LoginCardProps {
  onProvider: (provider: Provider) => Promise<void>;
  onCredentials: (email: string, password: string) => Promise<void>;
  /** Ends the attempt under way. */
  onCancel: () => void;
  error: PlayerError | null;
  busy: boolean;
  brand: ReactNode;
}

const GoogleLogo = () => (
  <svg width="28" height="28" viewBox="0 0 48 48" aria-hidden="true">
    <path
      fill="#FFC107"
      d="M43.6 20.1H42V20H24v8h11.3C33.7 32.7 29.2 36 24 36c-6.6 0-12-5.4-12-12s5.4-12 12-12c3.1 0 5.8 1.2 7.9 3.1l5.7-5.7C34 6.1 29.3 4 24 4 12.9 4 4 12.9 4 24s8.9 20 20 20 20-8.9 20-20c0-1.3-.1-2.6-.4-3.9z"
    />
    <path fill="#FF3D00" d="M6.3 14.7l6.6 4.8C14.7 15.1 19 12 24 12c3.1 0 5.8 1.2 7.9 3.1l5.7-5.7C34 6.1 29.3 4 24 4 16.3 4 9.7 8.3 6.3 14.7z" />
    <path fill="#4CAF50" d="M24 44c5.2 0 9.9-2 13.4-5.2l-6.2-5.2C29.2 35.1 26.7 36 24 36c-5.2 0-9.6-3.3-11.3-8l-6.5 5C9.5 39.6 16.2 44 24 44z" />
    <path fill="#1976D2" d="M43.6 20.1H42V20H24v8h11.3c-.8 2.2-2.2 4.2-4.1 5.6l6.2 5.2C37 39.2 44 34 44 24c0-1.3-.1-2.6-.4-3.9z" />
  </svg>
);

const FacebookLogo = () => (
  <svg width="28" height="28" viewBox="0 0 24 24" aria-hidden="true">
    <circle cx="12" cy="12" r="12" fill="#1877F2" />
    <path fill="#fff" d="M13.4 19.5v-6h2l.3-2.4h-2.3V9.6c0-.7.2-1.2 1.2-1.2h1.2V6.3c-.2 0-1-.1-1.8-.1-1.8 0-3 1.1-3 3.1v1.8h-2v2.4h2v6z" />
  </svg>
);

const fieldSx = {
  width: '100%',
  boxSizing: 'border-box',
  padding: '16px 12px',
  fontSize: 14,
  border: 'none',
  borderRadius: 1,
  background: '#f2f3f5',
  outline: 'none',
  '&:focus': { background: '#fafafa', boxShadow: 'inset 0 0 0 2px #FC4C02' },
} as const;

/** A text field of the form; a file where text was expected reads as empty. */
const field = (form: FormData, name: string) => {
  const value = form.get(name);
  return typeof value === 'string' ? value : '';
};

export function LoginCard({ onProvider, onCredentials, onCancel, error, busy, brand }: LoginCardProps) {
  const [submitting, setSubmitting] = useState(false);
  const disabled = busy || submitting;

  const submit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (disabled) return;
    const form = new FormData(event.currentTarget);
    setSubmitting(true);
    try {
      await onCredentials(field(form, 'email'), field(form, 'password'));
    } finally {
      setSubmitting(false);
    }
  };

  const tile = (id: string, provider: Provider, name: string, logo: ReactNode) => (
    <ButtonBase
      id={id}
      disabled={disabled}
      onClick={() => void onProvider(provider)}
      sx={{
        aspectRatio: '4 / 3',
        flexDirection: 'column',
        gap: 1,
        borderRadius: 2,
        border: '1px solid #e9e9eb',
        background: '#fff',
        transition: 'transform 0.15s',
        '&:hover': { transform: 'translateY(-2px)' },
        '&.Mui-disabled': { opacity: 0.5 },
      }}
    >
      {logo}
      <Typography variant="body2" fontWeight={500}>
        {name}
      </Typography>
    </ButtonBase>
  );

  return (
    <Paper
      data-testid="login-card"
      sx={{ width: '100%', maxWidth: 420, boxSizing: 'border-box', p: { xs: 4, sm: 5 }, background: '#fafafa', boxShadow: '0 12px 40px rgba(0,0,0,0.08)' }}
    >
      <Box sx={{ display: 'flex', justifyContent: 'center', mb: 4 }}>{brand}</Box>
      {error && (
        <Box
          role="alert"
          sx={{ color: '#c62828', background: '#fdecec', border: '1px solid #ef3f3f', borderRadius: 1, p: 1.5, mb: 2, fontSize: 13, overflowWrap: 'anywhere' }}
        >
          {error.text}
          <ErrorDetails detail={error.detail} />
        </Box>
      )}
      <Box sx={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: '12px' }}>
        {tile('oauth-card-google', 'google', 'Google', <GoogleLogo />)}
        {tile('oauth-card-facebook', 'facebook', 'Facebook', <FacebookLogo />)}
      </Box>
      <Divider sx={{ my: 3, fontSize: 12, letterSpacing: '0.2em', textTransform: 'uppercase', color: '#7b7b85' }}>or</Divider>
      <Box component="form" method="post" onSubmit={(event) => void submit(event)} sx={{ display: 'flex', flexDirection: 'column', gap: 1.5 }}>
        <Box
          component="input"
          id="login-email"
          name="email"
          type="email"
          autoComplete="email"
          required
          placeholder="Email address"
          disabled={disabled}
          sx={fieldSx}
        />
        <Box
          component="input"
          id="login-password"
          name="password"
          type="password"
          autoComplete="current-password"
          required
          placeholder="Password"
          disabled={disabled}
          sx={fieldSx}
        />
        <ButtonBase
          id="login-submit"
          type="submit"
          disabled={disabled}
          sx={{
            width: '100%',
            minHeight: 48,
            borderRadius: 1,
            background: '#FC4C02',
            color: '#fff',
            fontSize: 14,
            fontWeight: 600,
            '&.Mui-disabled': { opacity: 0.7 },
          }}
        >
          {submitting ? <CircularProgress size={20} sx={{ color: '#fff' }} aria-label="Signing in" /> : 'Sign In'}
        </ButtonBase>
        {disabled && (
          <ButtonBase
            id="login-cancel"
            type="button"
            onClick={onCancel}
            sx={{ alignSelf: 'center', px: 2, py: 0.75, borderRadius: 1, fontSize: 13, color: '#5c5c66' }}
          >
            Cancel
          </ButtonBase>
        )}
      </Box>
    </Paper>
  );
}
