// How the layout preferences show on the page: style variables on the root, the page zoom and the
// classes of the shell's root element.
import type { LayoutPreferences } from '../settings/layoutStore';

const FALLBACK_TRIPLE = '139,92,246';

/** "#rrggbb" (hash optional, either case) as "r,g,b"; anything else gives the default accent's triple. */
export function accentTriple(colour: string): string {
  const match = /^#?([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(colour);
  if (!match) return FALLBACK_TRIPLE;
  return match
    .slice(1, 4)
    .map((pair) => parseInt(pair, 16))
    .join(',');
}

export const FONT_ZOOM: Readonly<Record<string, number>> = { small: 0.87, normal: 1, large: 1.15 };

export interface Theme {
  variables: Record<string, string>;
  zoom: number;
  /** Classes of the shell's root element. */
  classes: string[];
}

export function themeOf(preferences: LayoutPreferences): Theme {
  const accent = preferences.accentColor || '#8b5cf6';
  const triple = accentTriple(accent);
  const rgba = (alpha: number) => `rgba(${triple},${alpha})`;
  const glow = preferences.glowEffects;
  const classes = ['app'];
  if (preferences.topbarPosition === 'bottom') classes.push('topbar-bottom');
  if (preferences.topbarPosition === 'hidden') classes.push('topbar-hidden');
  if (preferences.messageSpacing === 'compact') classes.push('msg-spacing-compact');
  if (preferences.messageSpacing === 'cozy') classes.push('msg-spacing-cozy');
  if (!preferences.showAvatars) classes.push('no-avatars');
  if (!preferences.roundedAvatars) classes.push('square-avatars');
  return {
    variables: {
      '--accent': accent,
      '--accent-bright': accent,
      '--accent-dim': `${accent}99`,
      '--accent-glow': rgba(0.35),
      '--bg-active': rgba(0.18),
      '--bg-hover': rgba(0.08),
      '--border': rgba(0.12),
      '--border-bright': rgba(0.3),
      '--sidebar-w': `${preferences.sidebarWidth}px`,
      '--members-w': `${preferences.membersWidth}px`,
      '--glow-sm': glow ? `0 0 12px ${rgba(0.25)}` : 'none',
      '--glow-md': glow ? `0 0 24px ${rgba(0.35)}` : 'none',
      '--glow-lg': glow ? `0 0 48px ${rgba(0.4)}` : 'none',
    },
    zoom: FONT_ZOOM[preferences.fontSize] ?? 1,
    classes,
  };
}

/** Sets the theme's variables and zoom on the page root. */
export function applyTheme(root: HTMLElement, theme: Theme): void {
  for (const [name, value] of Object.entries(theme.variables)) root.style.setProperty(name, value);
  root.style.setProperty('zoom', String(theme.zoom));
}
