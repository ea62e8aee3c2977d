import { screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import type { Ban } from '../core/records';
import {
  fakeServerBackend,
  renderServerSettings,
  sentRequests,
  settle,
  tabPanel,
  type Backend,
} from './testing/serverSettingsHarness';

let backend: Backend;
beforeEach(() => {
  backend = fakeServerBackend();
});
afterEach(() => backend.restore());

const bans: Ban[] = [
  { id: 'b-1', user_id: 'u-x', username: 'xaver', reason: '' },
  { id: 'b-2', user_id: 'u-y', username: 'yvonne', reason: 'Spam' },
  // The same user banned twice: lifting the ban lifts both entries.
  { id: 'b-3', user_id: 'u-x', username: 'xaver', reason: 'Wieder da' },
];

async function openBans() {
  renderServerSettings();
  await settle();
  await userEvent.click(screen.getByRole('tab', { name: '🔨 Bans' }));
  await settle();
}

const loads = () => sentRequests(backend).filter((request) => request === 'GET /servers/s-1/bans').length;
const entries = () => screen.queryAllByTestId(/^ban-/).map((entry) => entry.textContent);

it('loads the bans on opening the tab and says so when there are none', async () => {
  await openBans();
  expect(loads()).toBe(1);
  expect(within(tabPanel()).getByRole('heading', { name: 'Gebannte Mitglieder' })).toBeInTheDocument();
  expect(tabPanel()).toHaveTextContent('Keine gebannten Mitglieder');
});

it('shows each ban with initial, name and reason, loads again on "🔄 Aktualisieren" and on reopening', async () => {
  await openBans();
  backend.bans = bans;
  await userEvent.click(screen.getByRole('button', { name: '🔄 Aktualisieren' }));
  await settle();
  expect(entries()).toEqual(['XxaverEntbannen', 'YyvonneGrund: SpamEntbannen', 'XxaverGrund: Wieder daEntbannen']);

  await userEvent.click(screen.getByRole('tab', { name: '⚙️ Übersicht' }));
  await userEvent.click(screen.getByRole('tab', { name: '🔨 Bans' }));
  await settle();
  expect(loads()).toBe(3);
});

it('"Entbannen" lifts the ban and removes every entry of that user', async () => {
  backend.bans = bans;
  await openBans();
  await userEvent.click(within(screen.getByTestId('ban-b-1')).getByRole('button', { name: 'Entbannen' }));
  await settle();
  expect(sentRequests(backend)).toContain('DELETE /servers/s-1/bans/u-x');
  expect(entries()).toEqual(['YyvonneGrund: SpamEntbannen']);
});

it('a refused unban keeps the list', async () => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  backend.bans = bans;
  backend.answers.set('DELETE /servers/s-1/bans/u-y', { status: 403 });
  await openBans();
  await userEvent.click(within(screen.getByTestId('ban-b-2')).getByRole('button', { name: 'Entbannen' }));
  await settle();
  expect(entries()).toHaveLength(3);
});
