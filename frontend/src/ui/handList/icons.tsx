// Small line icons of the hands pages, drawn on a 24-unit grid.
const icon = (paths: string[], fill = false) =>
  function Icon({ size = 18 }: { size?: number }) {
    return (
      <svg
        width={size}
        height={size}
        viewBox="0 0 24 24"
        aria-hidden="true"
        fill={fill ? 'currentColor' : 'none'}
        stroke={fill ? 'none' : 'currentColor'}
        strokeWidth="1.9"
        strokeLinecap="round"
        strokeLinejoin="round"
      >
        {paths.map((d) => (
          <path key={d} d={d} />
        ))}
      </svg>
    );
  };

export const CloseIcon = icon(['M6 6l12 12', 'M18 6L6 18']);
export const CheckIcon = icon(['M5 12.5l4.5 4.5L19 7.5']);
export const ClipboardIcon = icon(['M9 4h6v3H9z', 'M9 5.5H6v15h12v-15h-3', 'M9 11h6', 'M9 15h6']);
export const LinkIcon = icon(['M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1', 'M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1']);
export const StarIcon = icon(['M12 3.5l2.6 5.4 5.9.8-4.3 4.1 1 5.8L12 16.8l-5.2 2.8 1-5.8-4.3-4.1 5.9-.8z']);
export const StarFilledIcon = icon(['M12 3.5l2.6 5.4 5.9.8-4.3 4.1 1 5.8L12 16.8l-5.2 2.8 1-5.8-4.3-4.1 5.9-.8z'], true);
export const HistoryIcon = icon(['M9 6h11', 'M9 12h11', 'M9 18h11', 'M4.5 6h.01', 'M4.5 12h.01', 'M4.5 18h.01']);
export const PlayIcon = icon(['M8 5v14l11-7z'], true);
export const PauseIcon = icon(['M7 5h3.5v14H7z', 'M13.5 5H17v14h-3.5z'], true);
export const PreviousIcon = icon(['M15 5l-7 7 7 7']);
export const NextIcon = icon(['M9 5l7 7-7 7']);
export const StartIcon = icon(['M6 5v14', 'M17 5l-7 7 7 7']);
export const EndIcon = icon(['M18 5v14', 'M7 5l7 7-7 7']);
export const PersonIcon = icon(['M12 12a4 4 0 1 0 0-8 4 4 0 0 0 0 8z', 'M4 20.5c1.5-3.6 4.4-5.5 8-5.5s6.5 1.9 8 5.5z'], true);
