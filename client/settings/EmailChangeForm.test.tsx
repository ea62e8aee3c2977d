import { screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, expect, it } from 'vitest';
import { sessionStore } from '../core/sessionStore';
import type { FakeAnswer } from '../core/testing/fakeBackend';
import { ProfileTab } from './ProfileTab';
import { fakeRoutes, ME, openSettings, settle, signOut, writes } from './testing/settingsHarness';

let restore = () => {};

afterEach(() => {
  restore();
  signOut();
});

async function openForm(answer: FakeAnswer) {
  const backend = fakeRoutes({ 'GET /users/me': { status: 200, data: ME }, 'POST /users/me/change-email': answer });
  restore = backend.restore;
  await openSettings({ profil: ProfileTab });
  await userEvent.click(screen.getByRole('button', { name: 'E-Mail ändern' }));
  return backend.requests;
}

const newEmail = () => screen.getByLabelText('Neue E-Mail-Adresse');
const password = () => screen.getByLabelText('Aktuelles Passwort zur Bestätigung');
const send = () => userEvent.click(screen.getByRole('button', { name: 'Bestätigungslink senden' }));

it.each([
  ['both empty', '', ''],
  ['the password missing', 'neu@example.org', ''],
  ['the address missing', '', 'geheim'],
])('with %s it asks for both and sends nothing', async (_case, email, secret) => {
  const requests = await openForm({ status: 200, data: {} });
  if (email) await userEvent.type(newEmail(), email);
  if (secret) await userEvent.type(password(), secret);
  await send();

  expect(screen.getByRole('alert')).toHaveTextContent('Bitte neue E-Mail und aktuelles Passwort eingeben');
  expect(writes(requests)).toEqual([]);
});

it.each([
  ['the backend refuses', { status: 400, data: { error: 'Falsches Passwort' } }, 'Falsches Passwort'],
  ['the backend fails', { status: 500 }, 'Fehler beim Ändern der E-Mail'],
  ['no answer comes', 'network', 'Fehler beim Ändern der E-Mail'],
] as const)('when %s the form tells why and keeps the input', async (_case, answer, text) => {
  await openForm(answer);
  await userEvent.type(newEmail(), 'neu@example.org');
  await userEvent.type(password(), 'geheim');
  await send();
  await settle();

  expect(screen.getByRole('alert')).toHaveTextContent(text);
  expect(newEmail()).toHaveValue('neu@example.org');
});

it.each([
  ['its own message', { message: 'Link an neu@example.org gesendet' }, 'Link an neu@example.org gesendet'],
  ['no message', {}, 'Bestätigungslink wurde gesendet'],
])('a sent link shows %s, empties the inputs and offers a refresh', async (_case, data, text) => {
  const requests = await openForm({ status: 200, data });
  await userEvent.type(newEmail(), ' neu@example.org ');
  await userEvent.type(password(), 'geheim');
  await send();
  await settle();

  expect(writes(requests)).toEqual([
    { method: 'POST', url: '/users/me/change-email', json: { newEmail: 'neu@example.org', password: 'geheim' } },
  ]);
  expect(screen.getByText(text)).toBeInTheDocument();
  expect(newEmail()).toHaveValue('');
  expect(password()).toHaveValue('');

  // The address changes once the link is confirmed; the refresh then shows it.
  restore();
  const confirmed = fakeRoutes({ 'GET /users/me': { status: 200, data: { ...ME, email: 'neu@example.org' } } });
  restore = confirmed.restore;
  await userEvent.click(screen.getByRole('button', { name: '🔄 Status aktualisieren' }));
  await settle();
  expect(confirmed.requests.map((request) => request.url)).toEqual(['/users/me']);
  expect(sessionStore.getState().user?.email).toBe('neu@example.org');
  expect(screen.getByText('neu@example.org')).toBeInTheDocument();
});

it('"Abbrechen" closes the form and forgets error and input', async () => {
  await openForm({ status: 200, data: {} });
  await userEvent.type(newEmail(), 'neu@example.org');
  await send();
  expect(screen.getByRole('alert')).toBeInTheDocument();

  await userEvent.click(screen.getByRole('button', { name: 'Abbrechen' }));
  expect(screen.queryByLabelText('Neue E-Mail-Adresse')).toBeNull();
  await userEvent.click(screen.getByRole('button', { name: 'E-Mail ändern' }));
  expect(newEmail()).toHaveValue('');
  expect(screen.queryByRole('alert')).toBeNull();
});
