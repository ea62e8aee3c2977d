import { describe, expect, it } from 'vitest';
import { DEFAULT_LAYOUT, type LayoutPreferences } from '../settings/layoutStore';
import { accentTriple, applyTheme, themeOf } from './theming';

describe('accentTriple', () => {
  it.each([
    ['#8b5cf6', '139,92,246'],
    ['3B82F6', '59,130,246'],
    ['#ABCdef', '171,205,239'],
    ['#fff', '139,92,246'],
    ['rot', '139,92,246'],
    ['#12345g', '139,92,246'],
  ])('%s gives %s', (colour, triple) => {
    expect(accentTriple(colour)).toBe(triple);
  });
});

describe('themeOf', () => {
  it('the defaults', () => {
    expect(themeOf(DEFAULT_LAYOUT)).toEqual({
      variables: {
        '--accent': '#8b5cf6',
        '--accent-bright': '#8b5cf6',
        '--accent-dim': '#8b5cf699',
        '--accent-glow': 'rgba(139,92,246,0.35)',
        '--bg-active': 'rgba(139,92,246,0.18)',
        '--bg-hover': 'rgba(139,92,246,0.08)',
        '--border': 'rgba(139,92,246,0.12)',
        '--border-bright': 'rgba(139,92,246,0.3)',
        '--sidebar-w': '240px',
        '--members-w': '240px',
        '--glow-sm': '0 0 12px rgba(139,92,246,0.25)',
        '--glow-md': '0 0 24px rgba(139,92,246,0.35)',
        '--glow-lg': '0 0 48px rgba(139,92,246,0.4)',
      },
      zoom: 1,
      classes: ['app'],
    });
  });

  it.each([
    [{ fontSize: 'small' }, 0.87],
    [{ fontSize: 'large' }, 1.15],
    [{ fontSize: 'riesig' }, 1],
  ] as [Partial<LayoutPreferences>, number][])('font size %o zooms by %d', (change, zoom) => {
    expect(themeOf({ ...DEFAULT_LAYOUT, ...change }).zoom).toBe(zoom);
  });

  it.each([
    [{ topbarPosition: 'bottom' }, ['app', 'topbar-bottom']],
    [{ topbarPosition: 'hidden', messageSpacing: 'compact' }, ['app', 'topbar-hidden', 'msg-spacing-compact']],
    [
      { messageSpacing: 'cozy', showAvatars: false, roundedAvatars: false },
      ['app', 'msg-spacing-cozy', 'no-avatars', 'square-avatars'],
    ],
  ] as [Partial<LayoutPreferences>, string[]][])('%o gives the classes %o', (change, classes) => {
    expect(themeOf({ ...DEFAULT_LAYOUT, ...change }).classes).toEqual(classes);
  });

  it('another accent, other widths and glow off', () => {
    const { variables } = themeOf({
      ...DEFAULT_LAYOUT,
      accentColor: '#10b981',
      sidebarWidth: 320,
      membersWidth: 180,
      glowEffects: false,
    });
    expect(variables).toMatchObject({
      '--accent': '#10b981',
      '--accent-dim': '#10b98199',
      '--bg-hover': 'rgba(16,185,129,0.08)',
      '--sidebar-w': '320px',
      '--members-w': '180px',
      '--glow-sm': 'none',
      '--glow-md': 'none',
      '--glow-lg': 'none',
    });
  });

  it('applyTheme sets the variables and the zoom on the root', () => {
    const root = document.createElement('div');
    applyTheme(root, themeOf({ ...DEFAULT_LAYOUT, accentColor: '#ef4444', fontSize: 'large' }));
    expect(root.style.getPropertyValue('--accent')).toBe('#ef4444');
    expect(root.style.getPropertyValue('--border-bright')).toBe('rgba(239,68,68,0.3)');
    expect(root.style.getPropertyValue('zoom')).toBe('1.15');
  });
});
