// The shared look of every page, in MUI's terms (the pages' baseline is plain CSS: baseline.css).
import { createTheme, type Shadows } from '@mui/material/styles';

const surfaces = {
  surface: '#f2f2f2',
  elevated: '#fafafa',
  inset: '#e9e9e9',
  cardHover: '#f3f3f3',
  borderHover: '#c9c9ce',
  mutedText: '#7b7b85',
  tooltip: '#f0f0f0',
};

declare module '@mui/material/styles' {
  interface Palette {
    surfaces: typeof surfaces;
  }
  interface PaletteOptions {
    surfaces?: typeof surfaces;
  }
}

const black = (opacity: number) => `rgba(0, 0, 0, ${opacity})`;

/**
 * The pages' one type family, as the edition's style sheet sets it on every element: what the theme
 * styles beyond that rule's reach (a table's cells, a chart's labels, text measured before it is
 * drawn) takes it from here.
 */
const pageFont = 'Roboto, "Segoe UI", system-ui, sans-serif';

export const theme = createTheme({
  palette: {
    mode: 'light',
    primary: { main: '#FC4C02', light: '#FF7A3D', dark: '#D63F00', contrastText: '#FFFFFF' },
    secondary: { main: '#b17207' },
    background: { default: '#e9e9e9', paper: '#fafafa' },
    text: { primary: '#161616', secondary: '#5c5c66', disabled: black(0.38) },
    divider: '#e9e9eb',
    success: { main: '#1a9547' },
    error: { main: '#ef3f3f' },
    warning: { main: '#a07a05' },
    info: { main: '#367ff6' },
    action: {
      active: black(0.54),
      hover: black(0.04),
      hoverOpacity: 0.04,
      selected: black(0.08),
      selectedOpacity: 0.08,
      disabled: black(0.26),
      disabledBackground: black(0.12),
      focus: black(0.12),
      focusOpacity: 0.12,
    },
    surfaces,
  },
  shape: { borderRadius: 8 },
  shadows: Array(25).fill('none') as Shadows,
  typography: {
    fontFamily: pageFont,
    h1: { fontSize: '1.75rem', fontWeight: 600 },
    h2: { fontSize: '1.5rem', fontWeight: 600 },
    h3: { fontSize: '1.25rem', fontWeight: 600 },
    h4: { fontSize: '1.1rem', fontWeight: 600 },
    h5: { fontSize: '1rem', fontWeight: 600 },
    h6: { fontSize: '0.9rem', fontWeight: 600 },
    body1: { fontSize: '0.875rem', lineHeight: 1.5 },
    body2: { fontSize: '0.8125rem', lineHeight: 1.4 },
    button: { fontSize: '0.8125rem', fontWeight: 500, textTransform: 'none' },
  },
  components: {
    MuiButton: {
      defaultProps: { disableElevation: true },
      styleOverrides: {
        root: { borderRadius: 2, padding: '6px 16px', boxShadow: 'none' },
        text: { '&:hover': { backgroundColor: black(0.04) } },
        containedPrimary: { '&:hover': { backgroundColor: '#D63F00' } },
        outlined: { borderColor: '#e9e9eb' },
      },
    },
    MuiPaper: {
      defaultProps: { elevation: 0 },
      styleOverrides: { root: { backgroundImage: 'none', backgroundColor: '#fafafa', border: '1px solid #e9e9eb' } },
    },
    MuiCard: {
      styleOverrides: { root: { padding: 24 } },
    },
    MuiTableCell: {
      styleOverrides: {
        root: { borderBottom: '1px solid #e9e9eb', padding: '12px 16px' },
        head: {
          backgroundColor: surfaces.surface,
          color: '#5c5c66',
          fontWeight: 600,
          textTransform: 'uppercase',
          fontSize: '0.75rem',
          letterSpacing: '0.05em',
        },
      },
    },
    MuiTooltip: {
      defaultProps: {
        disableInteractive: true,
        slotProps: { popper: { modifiers: [{ name: 'offset', options: { offset: [0, 10] } }] } },
      },
      styleOverrides: {
        tooltip: {
          backgroundColor: surfaces.tooltip,
          color: '#161616',
          fontSize: 12,
          lineHeight: 1.45,
          fontWeight: 500,
          padding: '6px 10px',
          borderRadius: 6,
          maxWidth: 320,
          boxShadow: `0 10px 30px ${black(0.22)}`,
          whiteSpace: 'pre-line',
          margin: '0 !important',
        },
      },
    },
  },
});
