// A tooltip of the window's first frame. MUI's tooltip keeps its element's node in its state, set
// while the frame is committed; that update makes React run every start-up effect of the frame
// before the frame is drawn. So the tooltip itself is made once the first frame is on screen; until
// then its element carries the accessible name MUI's tooltip gives it.
import { Tooltip, type TooltipProps } from '@mui/material';
import { cloneElement, type ReactElement } from 'react';
import { useFirstPaintDone } from '../lib/firstPaint';

export function LateTooltip(props: TooltipProps & { children: ReactElement<{ 'aria-label'?: string }> }) {
  const painted = useFirstPaintDone();
  if (painted) return <Tooltip {...props} />;
  const { title, children } = props;
  return cloneElement(children, { 'aria-label': children.props['aria-label'] ?? (typeof title === 'string' ? title : undefined) });
}
