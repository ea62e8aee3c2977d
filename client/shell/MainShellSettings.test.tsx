import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, expect, it } from 'vitest';
import { sessionStore } from '../core/sessionStore';
import { recordRequests } from '../core/testing/fakeBackend';
import { FakeWebSocket } from '../core/testing/fakeWebSocket';
import { MainShell } from './MainShell';
import { resetShellWorld, settleRequests } from './testing/shellHarness';

let restore: () => void;

beforeEach(() => {
  FakeWebSocket.install();
  sessionStore.setState({ token: 'tok-1', user: { id: 'u-me', username: 'alice' } });
  ({ restore } = recordRequests(() => ({ status: 200, data: [] })));
});

afterEach(async () => {
  await settleRequests();
  restore();
  resetShellWorld();
});

async function openShell() {
  render(
    <MemoryRouter>
      <MainShell />
    </MemoryRouter>,
  );
  await act(() => settleRequests());
}

const settings = () => screen.queryByRole('dialog', { name: 'Einstellungen' });

it('opens the settings from the gear of the user panel, which closes', async () => {
  await openShell();
  await userEvent.click(screen.getByRole('button', { name: /alice/ }));
  const gear = screen.getByRole('button', { name: '⚙️ Einstellungen' });

  await userEvent.click(gear);

  expect(await screen.findByRole('dialog', { name: 'Einstellungen' })).toBeInTheDocument();
  expect(screen.queryByRole('dialog', { name: 'Benutzer' })).toBeNull();
  expect(screen.getByRole('tab', { selected: true })).toHaveTextContent('👤 Profil');
  expect(screen.getByRole('button', { name: 'Änderungen speichern' })).toBeInTheDocument();
});

it('opens the settings from the gear of the top bar', async () => {
  await openShell();
  await userEvent.click(screen.getByTitle('Einstellungen'));
  expect(await screen.findByRole('dialog', { name: 'Einstellungen' })).toBeInTheDocument();
});

it.each([
  ['Ctrl', { ctrlKey: true }],
  ['Cmd', { metaKey: true }],
])('%s+, opens the settings and keeps the key from the page', async (_case, modifier) => {
  await openShell();
  const passedOn = fireEvent.keyDown(window, { key: ',', ...modifier });
  expect(passedOn).toBe(false);
  expect(await screen.findByRole('dialog', { name: 'Einstellungen' })).toBeInTheDocument();
});

it('leaves a comma without Ctrl or Cmd to the page', async () => {
  await openShell();
  expect(fireEvent.keyDown(window, { key: ',' })).toBe(true);
  await act(() => settleRequests());
  expect(settings()).toBeNull();
});

it.each([
  ['Escape', () => fireEvent.keyDown(window, { key: 'Escape' })],
  ['its close button', () => fireEvent.click(screen.getByRole('button', { name: 'Schließen' }))],
])('closes the settings with %s', async (_case, close) => {
  await openShell();
  fireEvent.keyDown(window, { key: ',', ctrlKey: true });
  await screen.findByRole('dialog', { name: 'Einstellungen' });

  close();

  expect(settings()).toBeNull();
});

it('forgets unsaved choices when it closes', async () => {
  await openShell();
  fireEvent.keyDown(window, { key: ',', ctrlKey: true });
  await userEvent.click(await screen.findByRole('tab', { name: '📷 Video & Stream' }));
  const [cameraRate] = await screen.findAllByRole('button', { name: '60 FPS' });
  await userEvent.click(cameraRate!);
  expect(screen.getAllByRole('button', { name: '60 FPS', pressed: true })).toHaveLength(1);

  fireEvent.keyDown(window, { key: 'Escape' });
  fireEvent.keyDown(window, { key: ',', ctrlKey: true });
  await userEvent.click(await screen.findByRole('tab', { name: '📷 Video & Stream' }));

  expect(screen.queryAllByRole('button', { name: '60 FPS', pressed: true })).toEqual([]);
});

it('lists the shop in the account group after the activity, and opens it', async () => {
  await openShell();
  fireEvent.keyDown(window, { key: ',', ctrlKey: true });
  const account = within(await screen.findByRole('tablist', { name: 'Account' }));
  expect(account.getAllByRole('tab').map((tab) => tab.textContent)).toEqual([
    '👤 Profil',
    '🎤 Audio',
    '🎮 Aktivität',
    '🛍️ Shop',
    '🔒 Privatsphäre',
    '📷 Video & Stream',
    '🔔 Benachrichtigungen',
  ]);
  await userEvent.click(account.getByRole('tab', { name: '🛍️ Shop' }));
  expect(await screen.findByPlaceholderText('Suchen...')).toBeInTheDocument();
});
