import { act, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, expect, it, vi } from 'vitest';
import { PRIVACY_NOTICE_MS, PrivacyTab } from './PrivacyTab';
import { fakeRoutes, ME, openSettings, settle, signOut, writes, type Routes } from './testing/settingsHarness';

let restore = () => {};

afterEach(() => {
  restore();
  signOut();
  vi.useRealTimers();
});

const BLOCKED = [
  { blocked_id: 'u-bob', username: 'bob' },
  { blocked_id: 'u-eve', username: 'eve' },
];

async function openPrivacy(routes: Routes) {
  const backend = fakeRoutes({ 'GET /users/me': { status: 200, data: ME }, ...routes });
  restore = backend.restore;
  await openSettings({ privacy: PrivacyTab });
  return backend.requests;
}

const choice = (name: string) => screen.getByRole('radio', { name: new RegExp(`^${name}`) });

it.each([
  ['nothing stored', {}, 'Jeder'],
  ['friends stored', { dm_privacy: 'friends' }, 'Nur Freunde'],
  ['an unknown value', { dm_privacy: 'alle' }, 'Jeder'],
])('with %s it shows "%s" chosen', async (_case, data, label) => {
  await openPrivacy({ 'GET /users/me/settings': { status: 200, data }, 'GET /blocks': { status: 200, data: [] } });
  expect(choice(label)).toBeChecked();
});

it('a choice is sent at once and confirmed for a moment', async () => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  const requests = await openPrivacy({
    'GET /users/me/settings': { status: 200, data: {} },
    'PATCH /users/me/settings': { status: 200, data: {} },
  });
  await userEvent.click(choice('Niemand'));
  await settle();

  expect(writes(requests)).toEqual([{ method: 'PATCH', url: '/users/me/settings', json: { dm_privacy: 'none' } }]);
  expect(choice('Niemand')).toBeChecked();
  expect(screen.getByText('✓ Gespeichert')).toBeInTheDocument();
  act(() => {
    vi.advanceTimersByTime(PRIVACY_NOTICE_MS + 10);
  });
  expect(screen.queryByText('✓ Gespeichert')).toBeNull();
});

it('a refused choice stays chosen without a confirmation', async () => {
  await openPrivacy({
    'GET /users/me/settings': { status: 200, data: {} },
    'PATCH /users/me/settings': { status: 500 },
  });
  await userEvent.click(choice('Nur Freunde'));
  await settle();
  expect(choice('Nur Freunde')).toBeChecked();
  expect(screen.queryByText('✓ Gespeichert')).toBeNull();
});

it.each([
  ['an empty list', { status: 200, data: [] }],
  ['a failed load', { status: 500 }],
] as const)('says "Keine blockierten Nutzer" for %s', async (_case, answer) => {
  await openPrivacy({ 'GET /blocks': answer });
  expect(screen.getByText('Keine blockierten Nutzer')).toBeInTheDocument();
});

it('unblocking removes the row once the backend agrees, and keeps it when it refuses', async () => {
  const requests = await openPrivacy({
    'GET /blocks': { status: 200, data: BLOCKED },
    'DELETE /blocks/u-bob': { status: 200, data: {} },
    'DELETE /blocks/u-eve': { status: 500 },
  });
  expect(screen.getAllByRole('listitem').map((row) => row.textContent)).toEqual(
    ['Bbob', 'Eeve'].map((text) => `${text}Entblocken`),
  );

  await userEvent.click(screen.getByRole('button', { name: 'bob entblocken' }));
  await userEvent.click(screen.getByRole('button', { name: 'eve entblocken' }));
  await settle();

  expect(writes(requests).map((request) => `${request.method} ${request.url}`)).toEqual([
    'DELETE /blocks/u-bob',
    'DELETE /blocks/u-eve',
  ]);
  expect(screen.queryByText('bob')).toBeNull();
  expect(screen.getByText('eve')).toBeInTheDocument();
});
