// Typed wrappers over the shell's own commands ("plugin:…"). Each acts on the calling window.
import { invoke } from './bridge';

export type ResizeEdge = 'North' | 'South' | 'East' | 'West' | 'NorthEast' | 'NorthWest' | 'SouthEast' | 'SouthWest';

export interface OpenDialogOptions {
  directory?: boolean;
  multiple?: boolean;
  title?: string;
}

export const appVersion = () => invoke<string>('plugin:app|version');

/** The deep link that started the program or arrived later: null, or a list of one URL. */
export const currentDeepLinks = () => invoke<string[] | null>('plugin:deep-link|get_current');

/** Opens an http, https, mailto or tel address with the system's default handler. */
export const openUrl = (url: string) => invoke<null>('plugin:opener|open_url', { url });

/** The file or folder picker: a path, several paths, or null when cancelled. */
export const openDialog = (options: OpenDialogOptions) => invoke<string | string[] | null>('plugin:dialog|open', { options });

export const windowControls = {
  minimize: () => invoke<null>('plugin:window|minimize'),
  toggleMaximize: () => invoke<null>('plugin:window|toggle_maximize'),
  close: () => invoke<null>('plugin:window|close'),
  isMaximized: () => invoke<boolean>('plugin:window|is_maximized'),
  startDragging: () => invoke<null>('plugin:window|start_dragging'),
  startResizeDragging: (edge: ResizeEdge) => invoke<null>('plugin:window|start_resize_dragging', { value: edge }),
};
