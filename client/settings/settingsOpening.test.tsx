import { screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, expect, it, vi } from 'vitest';
import { sessionStore } from '../core/sessionStore';
import { AboutTab } from './AboutTab';
import { AppearanceTab } from './AppearanceTab';
import { LayoutTab } from './LayoutTab';
import { ProfileTab } from './ProfileTab';
import { fakeRoutes, ME, openSettings, settle, signOut } from './testing/settingsHarness';

let restore = () => {};

afterEach(() => {
  restore();
  signOut();
  delete window.__HOST_BRIDGE__;
});

/** Puts a desktop host in place; answers its version query. */
function hostWithVersion(version: () => Promise<string>) {
  const asked = vi.fn(version);
  window.__HOST_BRIDGE__ = { invoke: vi.fn(), listen: vi.fn(), version: asked };
  return asked;
}

it('on opening takes the own record from the backend over the session and loads the switches', async () => {
  const backend = fakeRoutes({
    'GET /users/me': { status: 200, data: { id: 'u-me', username: 'alice', bio: 'frisch' } },
    'GET /users/me/settings': { status: 200, data: {} },
  });
  restore = backend.restore;
  await openSettings({ ueber: AboutTab }, { ...ME, avatar: '/uploads/a.png' });

  expect(backend.requests.map((request) => `${request.method} ${request.url}`).sort()).toEqual([
    'GET /users/me',
    'GET /users/me/settings',
  ]);
  expect(sessionStore.getState()).toMatchObject({ token: 'tok-1', user: { bio: 'frisch', avatar: '/uploads/a.png' } });
});

it('a failed load of the own record keeps the session as it was', async () => {
  ({ restore } = fakeRoutes({ 'GET /users/me': 'network' }));
  await openSettings({ ueber: AboutTab });
  expect(sessionStore.getState().user).toEqual(ME);
});

it.each([
  ['in a browser', null, 'Version Web – Early Access'],
  ['inside the desktop host', () => Promise.resolve('1.4.2'), 'Version 1.4.2 – Early Access'],
  ['when the host cannot tell', () => Promise.reject(new Error('kaputt')), 'Version  – Early Access'],
])('the about tab names the version %s', async (_case, version, line) => {
  const bridge = version ? hostWithVersion(version) : null;
  ({ restore } = fakeRoutes({}));
  await openSettings({ ueber: AboutTab });
  expect(screen.getByText('KESTRUN')).toBeInTheDocument();
  expect(
    screen.getByText((_, element) => element?.textContent === line && element.tagName === 'P'),
  ).toBeInTheDocument();
  if (bridge) expect(bridge).toHaveBeenCalledTimes(1);
});

it('the appearance tab leads to the layout tab', async () => {
  ({ restore } = fakeRoutes({}));
  await openSettings({ layout: LayoutTab, erscheinungsbild: AppearanceTab });
  await userEvent.click(screen.getByRole('tab', { name: '🎨 Erscheinungsbild' }));
  expect(screen.getByText('Immer aktiv – weil hell schmerzt 😄')).toBeInTheDocument();

  await userEvent.click(screen.getByRole('button', { name: '→ Zum Layout-Tab' }));

  expect(screen.getByRole('tab', { selected: true })).toHaveTextContent('🗂️ Layout');
  expect(screen.getByText('🗂️ Panel-Anordnung')).toBeInTheDocument();
});

it('unsaved profile input survives a look at another tab, and its fields do not follow later changes', async () => {
  ({ restore } = fakeRoutes({ 'GET /users/me': { status: 200, data: { ...ME, username: 'alice-neu' } } }));
  await openSettings({ profil: ProfileTab, layout: LayoutTab });
  await settle();
  // The record from the backend arrived after the fields were filled.
  expect(screen.getByPlaceholderText('Dein Username')).toHaveValue('alice');
  await userEvent.type(screen.getByPlaceholderText('Erzähl etwas über dich...'), 'Entwurf');

  await userEvent.click(screen.getByRole('tab', { name: '🗂️ Layout' }));
  await userEvent.click(screen.getByRole('tab', { name: '👤 Profil' }));

  expect(screen.getByPlaceholderText('Erzähl etwas über dich...')).toHaveValue('Entwurf');
});
