import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { sessionStore } from '../core/sessionStore';
import { recordRequests } from '../core/testing/fakeBackend';
import { UserSettingsDialog, type SettingsTabContents } from './UserSettingsDialog';

let restore = () => {};
// The dialog loads the own record and the switches when it opens; here the backend refuses both.
beforeEach(() => ({ restore } = recordRequests(() => ({ status: 500 }))));

afterEach(() => {
  restore();
  sessionStore.setState({ token: null, user: null });
});

const view = (text: string) => () => <p>{text}</p>;

function openDialog(contents: SettingsTabContents) {
  const onClose = vi.fn();
  render(<UserSettingsDialog contents={contents} onClose={onClose} />);
  return onClose;
}

const tabsOf = (group: string) =>
  within(screen.getByRole('tablist', { name: group }))
    .getAllByRole('tab')
    .map((tab) => tab.textContent);

it('lists only the tabs that have a view, under their groups and in their fixed order', () => {
  openDialog({
    ueber: view('Version'),
    video: view('Kamera und Bildschirm'),
    layout: view('Leisten'),
    profil: view('Name und Bild'),
  });
  expect(tabsOf('Account')).toEqual(['👤 Profil', '📷 Video & Stream']);
  expect(tabsOf('App')).toEqual(['🗂️ Layout', 'ℹ️ Über Kestrun']);
  expect(screen.getAllByRole('tab')).toHaveLength(4);
});

it('leaves out a group without any tab', () => {
  openDialog({ video: view('Kamera und Bildschirm') });
  expect(tabsOf('Account')).toEqual(['📷 Video & Stream']);
  expect(screen.queryByRole('tablist', { name: 'App' })).toBeNull();
  expect(screen.queryByText('App')).toBeNull();
});

it.each([
  [
    'the profile while it has a view',
    { video: view('Kamera'), profil: view('Name und Bild') },
    '👤 Profil',
    'Name und Bild',
  ],
  [
    'the first tab listed while the profile has none',
    { layout: view('Leisten'), video: view('Kamera') },
    '📷 Video & Stream',
    'Kamera',
  ],
])('opens on %s', (_case, contents: SettingsTabContents, label, text) => {
  openDialog(contents);
  expect(screen.getByRole('tab', { selected: true })).toHaveTextContent(label);
  expect(screen.getByRole('heading', { level: 2 })).toHaveTextContent(label);
  expect(screen.getByRole('tabpanel', { name: label })).toHaveTextContent(text);
});

it('shows the chosen tab with its label above it', async () => {
  openDialog({ profil: view('Name und Bild'), layout: view('Leisten') });
  await userEvent.click(screen.getByRole('tab', { name: '🗂️ Layout' }));

  expect(screen.getByRole('tab', { selected: true })).toHaveTextContent('🗂️ Layout');
  expect(screen.getByRole('heading', { level: 2 })).toHaveTextContent('🗂️ Layout');
  expect(screen.getByText('Leisten')).toBeInTheDocument();
  expect(screen.queryByText('Name und Bild')).toBeNull();
});

it('closes with its close button and with a click beside the box, not with one inside', async () => {
  const onClose = openDialog({ video: view('Kamera') });
  await userEvent.click(screen.getByText('Kamera'));
  expect(onClose).not.toHaveBeenCalled();

  await userEvent.click(screen.getByRole('button', { name: 'Schließen' }));
  expect(onClose).toHaveBeenCalledTimes(1);

  await userEvent.click(screen.getByRole('dialog', { name: 'Einstellungen' }).parentElement!);
  expect(onClose).toHaveBeenCalledTimes(2);
});

it('signs out at once from its danger group', async () => {
  sessionStore.setState({ token: 'tok-1', user: { id: 'u-me', username: 'alice' } });
  openDialog({ video: view('Kamera') });
  await userEvent.click(screen.getByRole('button', { name: '🚪 Ausloggen' }));
  expect(sessionStore.getState().token).toBeNull();
});
