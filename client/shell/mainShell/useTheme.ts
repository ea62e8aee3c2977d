import { useLayoutEffect } from 'react';
import { useLayoutStore } from '../../settings/layoutStore';
import { applyTheme, themeOf } from '../theming';

/** The theme of the layout preferences, applied to the page's root element. */
export function useTheme() {
  const layout = useLayoutStore((state) => state);
  const theme = themeOf(layout);
  const key = JSON.stringify(theme);
  // Before paint, so the page never flashes in the default accent.
  useLayoutEffect(() => {
    applyTheme(document.documentElement, JSON.parse(key) as typeof theme);
  }, [key]);
  return theme;
}
