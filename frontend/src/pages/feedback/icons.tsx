// Line icons of the Feedback page, on the frame's 24-unit grid.
import { SvgIcon, type SvgIconProps } from '@mui/material';

const line = (paths: string[]) =>
  function Icon(props: SvgIconProps) {
    return (
      <SvgIcon {...props} viewBox="0 0 24 24" fill="none">
        {paths.map((d) => (
          <path key={d} d={d} fill="none" stroke="currentColor" strokeWidth={1.8} strokeLinecap="round" strokeLinejoin="round" />
        ))}
      </SvgIcon>
    );
  };

export const ImagePlusIcon = line(['M14 4H5a1 1 0 0 0-1 1v14a1 1 0 0 0 1 1h14a1 1 0 0 0 1-1v-9', 'M4 16l5-5 4 4 2-2 5 5', 'M19 2v6', 'M16 5h6']);
export const ArrowUpIcon = line(['M12 19V5', 'M6 11l6-6 6 6']);
export const SmallCrossIcon = line(['M6 6l12 12', 'M18 6L6 18']);
