import { screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, expect, it } from 'vitest';
import type { User } from '../core/records';
import { sessionStore } from '../core/sessionStore';
import { ActivityTab } from './ActivityTab';
import { fakeRoutes, ME, openSettings, settle, signOut, writes } from './testing/settingsHarness';

let restore = () => {};

afterEach(() => {
  restore();
  signOut();
});

async function openActivity(user: User, patch: { status: number; data?: unknown } = { status: 200, data: user }) {
  const backend = fakeRoutes({ 'GET /users/me': { status: 200, data: user }, 'PATCH /users/me': patch });
  restore = backend.restore;
  await openSettings({ aktivitaet: ActivityTab }, user);
  return backend.requests;
}

const input = () => screen.getByPlaceholderText('z.B. Minecraft, Netflix, Lo-Fi Music...');

it.each([
  ['no activity', ME, '🎮 Spielt', ''],
  ['a stored one', { ...ME, activity: 'Lo-Fi', activity_type: 'listening' }, '🎵 Hört', 'Lo-Fi'],
  ['an unknown kind', { ...ME, activity: 'Schach', activity_type: 'thinking' }, '🎮 Spielt', 'Schach'],
])('starts from %s', async (_case, user, kind, text) => {
  await openActivity(user);
  expect(screen.getByRole('radio', { name: kind })).toBeChecked();
  expect(input()).toHaveValue(text);
  expect(screen.queryByRole('button', { name: 'Löschen' }) !== null).toBe(text !== '');
});

it('previews and saves kind and text, without taking the answer into the session', async () => {
  const requests = await openActivity(ME, { status: 200, data: { ...ME, username: 'vom-backend' } });
  await userEvent.click(screen.getByRole('radio', { name: '📡 Streamt' }));
  await userEvent.type(input(), 'Speedrun');
  expect(screen.getByText('📡 Streamt Speedrun').tagName).toBe('STRONG');

  await userEvent.click(screen.getByRole('button', { name: 'Speichern' }));
  await settle();

  expect(writes(requests)).toEqual([
    { method: 'PATCH', url: '/users/me', json: { activity: 'Speedrun', activity_type: 'streaming' } },
  ]);
  expect(screen.getByRole('button', { name: '✓ Gespeichert!' })).toBeInTheDocument();
  expect(sessionStore.getState().user?.username).toBe('alice');
});

it('"Löschen" empties the text and saves at once', async () => {
  const requests = await openActivity({ ...ME, activity: 'Netflix', activity_type: 'watching' });
  await userEvent.click(screen.getByRole('button', { name: 'Löschen' }));
  await settle();

  expect(input()).toHaveValue('');
  expect(screen.queryByText(/Vorschau/)).toBeNull();
  expect(writes(requests)).toEqual([
    { method: 'PATCH', url: '/users/me', json: { activity: '', activity_type: 'watching' } },
  ]);
});

it('a refused save keeps the input and confirms nothing', async () => {
  await openActivity(ME, { status: 500 });
  await userEvent.type(input(), 'Minecraft');
  await userEvent.click(screen.getByRole('button', { name: 'Speichern' }));
  await settle();
  expect(screen.getByRole('button', { name: 'Speichern' })).toBeInTheDocument();
  expect(input()).toHaveValue('Minecraft');
});
