import { fireEvent, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, expect, it } from 'vitest';
import { DEFAULT_LAYOUT, LAYOUT_KEY, layoutStore, type LayoutPreferences } from './layoutStore';
import { LayoutTab } from './LayoutTab';
import { fakeRoutes, ME, openSettings, signOut } from './testing/settingsHarness';

let restore = () => {};

beforeEach(async () => {
  layoutStore.getState().reset();
  ({ restore } = fakeRoutes({ 'GET /users/me': { status: 200, data: ME } }));
  await openSettings({ layout: LayoutTab });
});

afterEach(() => {
  restore();
  signOut();
  layoutStore.getState().reset();
  document.documentElement.removeAttribute('style');
});

const stored = () => JSON.parse(localStorage.getItem(LAYOUT_KEY) ?? '{}') as LayoutPreferences;
const radio = (group: string, name: string) =>
  screen.getAllByRole('radio', { name }).find((button) => button.parentElement?.getAttribute('aria-label') === group)!;

it.each<[string, () => unknown, Partial<LayoutPreferences>]>([
  [
    'the sidebar moved right',
    () => userEvent.click(radio('Channel-Sidebar', 'Rechts ▶')),
    { sidebarPosition: 'right' },
  ],
  [
    'the members hidden',
    () => userEvent.click(radio('Mitglieder-Liste', '✕ Ausgeblendet')),
    { membersPosition: 'hidden' },
  ],
  ['the top bar at the bottom', () => userEvent.click(radio('Topbar', '▼ Unten')), { topbarPosition: 'bottom' }],
  ['a large font', () => userEvent.click(radio('Schriftgröße', 'Groß')), { fontSize: 'large' }],
  ['cosy spacing', () => userEvent.click(radio('Nachrichten-Abstand', 'Gemütlich')), { messageSpacing: 'cozy' }],
  [
    'avatars hidden',
    () => userEvent.click(screen.getByRole('switch', { name: 'Avatare anzeigen' })),
    { showAvatars: false },
  ],
  [
    'square avatars',
    () => userEvent.click(screen.getByRole('switch', { name: 'Runde Avatare' })),
    { roundedAvatars: false },
  ],
  ['no glow', () => userEvent.click(screen.getByRole('switch', { name: 'Glow-Effekte' })), { glowEffects: false }],
  ['the gold preset', () => userEvent.click(screen.getByRole('button', { name: 'Gold' })), { accentColor: '#f59e0b' }],
  [
    'an own colour',
    () => fireEvent.input(screen.getByLabelText('Eigene Farbe'), { target: { value: '#123456' } }),
    { accentColor: '#123456' },
  ],
  [
    'a wider sidebar',
    () => fireEvent.change(screen.getByRole('slider', { name: 'Sidebar-Breite' }), { target: { value: '330' } }),
    { sidebarWidth: 330 },
  ],
  [
    'a narrower member list',
    () => fireEvent.change(screen.getByRole('slider', { name: 'Mitglieder-Breite' }), { target: { value: '170' } }),
    { membersWidth: 170 },
  ],
])('%s is kept in the layout preferences at once', async (_case, change, expected) => {
  await change();
  expect(layoutStore.getState()).toMatchObject(expected);
  expect(stored()).toEqual({ ...DEFAULT_LAYOUT, ...expected });
});

it('marks the current choices and shows the widths', () => {
  fireEvent.change(screen.getByRole('slider', { name: 'Sidebar-Breite' }), { target: { value: '300' } });
  expect(screen.getByText('Sidebar-Breite: 300px')).toBeInTheDocument();
  expect(screen.getByRole('slider', { name: 'Sidebar-Breite' })).toHaveAttribute('step', '10');
  expect(radio('Channel-Sidebar', '◀ Links')).toBeChecked();
  expect(screen.getByRole('button', { name: 'Kestrun Lila' })).toHaveAttribute('aria-pressed', 'true');
  expect(screen.getByRole('button', { name: 'Blau' })).toHaveAttribute('aria-pressed', 'false');
});

it('"Zurücksetzen" writes the defaults and the controls follow', async () => {
  await userEvent.click(radio('Schriftgröße', 'Klein'));
  await userEvent.click(screen.getByRole('switch', { name: 'Glow-Effekte' }));
  await userEvent.click(screen.getByRole('button', { name: 'Zurücksetzen' }));

  expect(stored()).toEqual(DEFAULT_LAYOUT);
  expect(radio('Schriftgröße', 'Normal')).toBeChecked();
  expect(screen.getByRole('switch', { name: 'Glow-Effekte' })).toHaveTextContent('AN');
});

it('"Vorschau" puts the accent colour on the page root', async () => {
  await userEvent.click(screen.getByRole('button', { name: 'Rot' }));
  await userEvent.click(screen.getByRole('button', { name: 'Vorschau' }));
  const root = document.documentElement.style;
  expect([
    root.getPropertyValue('--accent'),
    root.getPropertyValue('--accent-bright'),
    root.getPropertyValue('--accent-dim'),
  ]).toEqual(['#ef4444', '#ef4444dd', '#ef444499']);
});
