import { screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, expect, it } from 'vitest';
import { sounds } from '../core/sounds';
import type { FakeAnswer } from '../core/testing/fakeBackend';
import { DataProtectionTab } from './DataProtectionTab';
import { NotificationsTab } from './NotificationsTab';
import { fakeRoutes, ME, openSettings, settle, signOut, writes } from './testing/settingsHarness';

let restore = () => {};

afterEach(() => {
  restore();
  signOut();
  sounds.setSoundGate(true);
});

async function openSwitches(
  settings: FakeAnswer | (() => Promise<FakeAnswer>),
  patch: FakeAnswer = { status: 200, data: {} },
) {
  const backend = fakeRoutes({
    'GET /users/me': { status: 200, data: ME },
    'GET /users/me/settings': settings,
    'PATCH /users/me/settings': patch,
  });
  restore = backend.restore;
  await openSettings({ benachrichtigungen: NotificationsTab, datenschutz: DataProtectionTab });
  return backend.requests;
}

const SWITCHES = [
  ['🔔 Benachrichtigungen', 'Direktnachrichten', 'notify_dm'],
  ['🔔 Benachrichtigungen', 'Erwähnungen', 'notify_mention'],
  ['🔔 Benachrichtigungen', 'Benachrichtigungston', 'notify_sound'],
  ['🔒 Datenschutz', 'Online-Status anzeigen', 'show_online_status'],
  ['🔒 Datenschutz', 'Lesebestätigungen', 'read_receipts'],
] as const;

it.each(SWITCHES)('%s: "%s" flips at once and sends %s alone', async (tab, title, field) => {
  const requests = await openSwitches({ status: 200, data: {} });
  await userEvent.click(screen.getByRole('tab', { name: tab }));
  const toggle = screen.getByRole('switch', { name: title });
  expect(toggle).toHaveTextContent('AN');

  await userEvent.click(toggle);
  expect(toggle).toHaveTextContent('AUS');
  await userEvent.click(toggle);
  await settle();

  expect(writes(requests)).toEqual([
    { method: 'PATCH', url: '/users/me/settings', json: { [field]: false } },
    { method: 'PATCH', url: '/users/me/settings', json: { [field]: true } },
  ]);
});

it('a flip made while the stored switches still load stays as chosen when they arrive', async () => {
  let answerLoad: (answer: FakeAnswer) => void = () => undefined;
  const load = new Promise<FakeAnswer>((resolve) => (answerLoad = resolve));
  const requests = await openSwitches(() => load);
  await userEvent.click(screen.getByRole('tab', { name: '🔒 Datenschutz' }));
  await userEvent.click(screen.getByRole('switch', { name: 'Online-Status anzeigen' }));

  // Read before the flip was saved: it still names the old value, and another switch that is off.
  answerLoad({ status: 200, data: { show_online_status: true, read_receipts: false } });
  await settle();

  expect(screen.getByRole('switch', { name: 'Online-Status anzeigen' })).toHaveTextContent('AUS');
  expect(screen.getByRole('switch', { name: 'Lesebestätigungen' })).toHaveTextContent('AUS');
  expect(writes(requests)).toEqual([
    { method: 'PATCH', url: '/users/me/settings', json: { show_online_status: false } },
  ]);
});

it('shows the stored switches; only an explicit false is off', async () => {
  await openSwitches({ status: 200, data: { notify_dm: false, notify_mention: null, read_receipts: 0 } });
  expect(screen.getByRole('switch', { name: 'Direktnachrichten' })).toHaveTextContent('AUS');
  expect(screen.getByRole('switch', { name: 'Erwähnungen' })).toHaveTextContent('AN');
  await userEvent.click(screen.getByRole('tab', { name: '🔒 Datenschutz' }));
  expect(screen.getByRole('switch', { name: 'Lesebestätigungen' })).toHaveTextContent('AN');
});

it('keeps every switch on when the settings cannot be loaded', async () => {
  await openSwitches({ status: 500 });
  for (const name of ['Direktnachrichten', 'Erwähnungen', 'Benachrichtigungston']) {
    expect(screen.getByRole('switch', { name })).toHaveTextContent('AN');
  }
});

it('switching the sound off silences the UI sounds at once, even when the backend refuses', async () => {
  await openSwitches({ status: 200, data: {} }, { status: 500 });
  await userEvent.click(screen.getByRole('switch', { name: 'Benachrichtigungston' }));
  expect(sounds.soundGate()).toBe(false);
  await settle();
  expect(screen.getByRole('switch', { name: 'Benachrichtigungston' })).toHaveTextContent('AUS');
});

it('a switch keeps its value when the dialog changes tabs', async () => {
  await openSwitches({ status: 200, data: {} });
  await userEvent.click(screen.getByRole('switch', { name: 'Erwähnungen' }));
  await userEvent.click(screen.getByRole('tab', { name: '🔒 Datenschutz' }));
  await userEvent.click(screen.getByRole('tab', { name: '🔔 Benachrichtigungen' }));
  expect(screen.getByRole('switch', { name: 'Erwähnungen' })).toHaveTextContent('AUS');
});

it('the data-protection tab tells what is kept', async () => {
  await openSwitches({ status: 200, data: {} });
  await userEvent.click(screen.getByRole('tab', { name: '🔒 Datenschutz' }));
  expect(screen.getByText('Wir verkaufen keine Daten. Kein Tracking. Keine Werbung.')).toBeInTheDocument();
  expect(screen.getAllByRole('listitem').map((item) => item.textContent)).toEqual([
    'Username und Email (für Login)',
    'Nachrichten (auf deinem eigenen Server gespeichert)',
    'Avatar (optional)',
  ]);
});
