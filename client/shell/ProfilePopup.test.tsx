import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { emitGatewayEvent } from '../core/gatewayEvents';
import type { Role, User } from '../core/records';
import { sessionStore } from '../core/sessionStore';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import { DialogHost } from './dialogs';
import { NOTE_SAVE_DELAY_MS, NOTE_SAVED_NOTICE_MS, ProfilePopup, type ProfilePopupProps } from './ProfilePopup';

const everyone: Role = { id: 'r-all', name: 'everyone', color: '#99aab5', position: 0 };
const mod: Role = { id: 'r-mod', name: 'Moderator', color: '#3b82f6', position: 10, icon: '🛡️' };
const admin: Role = { id: 'r-admin', name: 'Admin', color: '#ef4444', position: 30 };

const BOB: User = { id: 'u-bob', username: 'bob', status: 'online', created_at: '2024-03-05T10:00:00Z' };

let requests: RecordedRequest[];
let restore = () => {};
let routes: Record<string, FakeAnswer>;

beforeEach(() => {
  sessionStore.setState({ token: 'tok-1', user: { id: 'u-me', username: 'alice' } });
  routes = {
    'GET /users/u-bob/profile': { status: 200, data: BOB },
    'GET /users/u-me/profile': { status: 200, data: { id: 'u-me', username: 'alice', status: 'idle' } },
    'GET /users/u-bob/note': { status: 200, data: { note: 'schuldet mir 5€' } },
    'GET /servers/s-1/members/u-bob/roles': { status: 200, data: [everyone, mod, admin] },
    'PUT /users/u-bob/note': { status: 200, data: {} },
    'POST /blocks/u-bob': { status: 200, data: {} },
  };
  ({ requests, restore } = recordRequests((request) => routes[`${request.method} ${request.url}`] ?? { status: 404 }));
});

afterEach(() => {
  restore();
  sessionStore.setState({ token: null, user: null });
  vi.useRealTimers();
});

async function openPopup(props: Partial<ProfilePopupProps> = {}) {
  const handlers = { onClose: vi.fn(), onStartDm: vi.fn() };
  const view = render(
    <>
      <ProfilePopup userId="u-bob" {...handlers} {...props} />
      <DialogHost />
    </>,
  );
  await act(async () => {
    for (let round = 0; round < 5; round += 1) await Promise.resolve();
  });
  return { ...handlers, ...props, view };
}

const card = () => screen.getByRole('dialog', { name: /^Profil von/ });
const asked = () => requests.map((request) => `${request.method} ${request.url}`).sort();

it.each([
  [
    'another user in a server',
    { userId: 'u-bob', currentServerId: 's-1' },
    [
      'GET /servers/s-1/members/u-bob/roles',
      'GET /users/u-bob/inventory',
      'GET /users/u-bob/note',
      'GET /users/u-bob/profile',
    ],
  ],
  [
    'another user outside a server',
    { userId: 'u-bob' },
    ['GET /users/u-bob/inventory', 'GET /users/u-bob/note', 'GET /users/u-bob/profile'],
  ],
  ['the signed-in user', { userId: 'u-me' }, ['GET /users/u-me/inventory', 'GET /users/u-me/profile']],
])('for %s it loads what it shows', async (_case, props, expected) => {
  await openPopup(props);
  expect(asked()).toEqual(expected);
});

it.each([
  ['the signed-in user', { userId: 'u-me' }, { note: false, message: false, block: false }],
  ['another user with a way to write', {}, { note: true, message: true, block: true }],
  ['another user without one', { onStartDm: undefined }, { note: true, message: false, block: true }],
])('for %s it shows the note and actions that fit', async (_case, props, shown) => {
  await openPopup(props);
  expect(screen.queryByPlaceholderText('Notiz hinzufügen...') !== null).toBe(shown.note);
  expect(screen.queryByRole('button', { name: '💬 Nachricht senden' }) !== null).toBe(shown.message);
  expect(screen.queryByRole('button', { name: '🚫' }) !== null).toBe(shown.block);
});

it('draws nothing until the profile arrives, and nothing when it fails', async () => {
  routes['GET /users/u-bob/profile'] = { status: 500 };
  await openPopup();
  expect(screen.queryByRole('dialog')).toBeNull();
});

it('shows roles without everyone, coloured by the highest one', async () => {
  await openPopup({ currentServerId: 's-1' });
  const chips = within(screen.getByRole('list', { name: 'Rollen' })).getAllByRole('listitem');
  expect(chips.map((chip) => chip.textContent)).toEqual(['🛡️ Moderator', 'Admin']);
  expect(screen.getByText('bob')).toHaveStyle({ color: '#ef4444' });
  expect(screen.getByTestId('profile-popup-banner').style.background).toContain('linear-gradient');
});

it.each([
  ['only the everyone role and a profile colour', [everyone], '#10b981', 'rgb(16, 185, 129)'],
  ['no roles and no profile colour', [], null, null],
])('with %s the everyone role colours nothing', async (_case, roles, accent, nameColour) => {
  routes['GET /servers/s-1/members/u-bob/roles'] = { status: 200, data: roles };
  routes['GET /users/u-bob/profile'] = { status: 200, data: { ...BOB, accent_color: accent } };
  await openPopup({ currentServerId: 's-1' });
  expect(screen.queryByRole('list', { name: 'Rollen' })).toBeNull();
  expect(screen.getByText('bob').style.color).toBe(nameColour ?? '');
  expect(screen.getByTestId('profile-popup-banner').style.background).not.toContain('153, 170, 181');
});

it('shows the parts of a full profile', async () => {
  routes['GET /users/u-bob/profile'] = {
    status: 200,
    data: {
      ...BOB,
      status: 'dnd',
      pronouns: 'er/ihm',
      custom_status: 'Im Urlaub',
      custom_status_emoji: '🏖️',
      activity: 'Schach',
      activity_type: 'thinking',
      bio: 'Baut Vogelhäuser.',
    },
  };
  await openPopup();
  const shown = within(card());
  expect(shown.getByText('er/ihm')).toBeInTheDocument();
  expect(shown.getByText('Bitte nicht stören')).toBeInTheDocument();
  expect(shown.getByText('🏖️ Im Urlaub')).toBeInTheDocument();
  expect(shown.getByText('Schach').closest('p')).toHaveTextContent('🎮 Spielt Schach');
  expect(shown.getByText('📅 Mitglied seit 5. März 2024')).toBeInTheDocument();
  expect(shown.getByRole('region', { name: 'Über mich' })).toHaveTextContent('Baut Vogelhäuser.');
  expect(screen.getByTestId('profile-presence-dot')).toHaveStyle({ background: '#ef4444' });
});

it('leaves out what a bare profile lacks and shows a missing status as offline', async () => {
  routes['GET /users/u-bob/profile'] = { status: 200, data: { id: 'u-bob', username: 'bob' } };
  await openPopup();
  expect(within(card()).getByText('Offline')).toBeInTheDocument();
  expect(screen.queryByText(/Mitglied seit/)).toBeNull();
  expect(screen.queryByRole('region', { name: 'Über mich' })).toBeNull();
  expect(screen.queryByText(/Spielt/)).toBeNull();
  expect(screen.getByTestId('profile-presence-dot')).toHaveStyle({ background: '#6b7280' });
});

it('wears the effects of the active items found in the inventory, and none for a missing one', async () => {
  routes['GET /users/u-bob/profile'] = {
    status: 200,
    data: {
      ...BOB,
      accent_color: '#10b981',
      active_frame: 'nebula',
      active_name_effect: 'nebula',
      active_banner_effect: 'shimmer',
      active_profile_theme: 'verkauft',
    },
  };
  routes['GET /users/u-bob/inventory'] = {
    status: 200,
    data: [
      { item_key: 'nebula', frame_effect: 'frame-nebula', name_effect: 'name-prisma' },
      { item_key: 'shimmer', banner_effect: 'banner-shimmer' },
    ],
  };
  await openPopup();
  expect(card().className).toBe('profile-popup-card ');
  expect(screen.getByTestId('profile-popup-banner')).toHaveClass('banner-shimmer');
  expect(card().querySelector('.profile-popup-frame')).toHaveClass('frame-nebula');
  const name = within(card()).getByText('bob');
  expect(name).toHaveClass('name-prisma');
  expect(name.style.color).toBe('');
});

it('without an inventory it shows no effects', async () => {
  routes['GET /users/u-bob/profile'] = {
    status: 200,
    data: { ...BOB, active_frame: 'nebula', active_profile_theme: 'p' },
  };
  routes['GET /users/u-bob/inventory'] = { status: 500, data: { error: 'Interner Fehler' } };
  await openPopup();
  expect(card().className).toBe('profile-popup-card ');
  expect(card().querySelector('.profile-popup-frame')?.className).toBe('profile-popup-frame ');
});

it('follows changes of the shown user that the gateway reports', async () => {
  await openPopup();
  act(() => emitGatewayEvent('user_updated', { id: 'u-eve', custom_status: 'fremd' }));
  act(() => emitGatewayEvent('user_updated', { id: 'u-bob', custom_status: 'Zurück', status: 'idle' }));
  expect(screen.getByText('Zurück')).toBeInTheDocument();
  expect(screen.queryByText('fremd')).toBeNull();
  expect(within(card()).getByText('Abwesend')).toBeInTheDocument();
});

it('saves the note once typing pauses and confirms it for a moment', async () => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  await openPopup();
  const note = screen.getByPlaceholderText('Notiz hinzufügen...');
  expect(note).toHaveValue('schuldet mir 5€');
  const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
  await user.clear(note);
  await user.type(note, 'nett');
  await act(() => vi.advanceTimersByTimeAsync(NOTE_SAVE_DELAY_MS - 100));
  expect(requests.filter((request) => request.method === 'PUT')).toEqual([]);

  await act(() => vi.advanceTimersByTimeAsync(200));
  expect(requests.filter((request) => request.method === 'PUT').map((request) => request.json)).toEqual([
    { note: 'nett' },
  ]);
  expect(screen.getByText('Gespeichert')).toBeInTheDocument();
  await act(() => vi.advanceTimersByTimeAsync(NOTE_SAVED_NOTICE_MS));
  expect(screen.queryByText('Gespeichert')).toBeNull();
});

it('a note typed just before closing is still saved', async () => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  const { view } = await openPopup();
  const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
  await user.type(screen.getByPlaceholderText('Notiz hinzufügen...'), '!');
  view.unmount();
  await act(() => vi.advanceTimersByTimeAsync(NOTE_SAVE_DELAY_MS));
  expect(requests.filter((request) => request.method === 'PUT').map((request) => request.json)).toEqual([
    { note: 'schuldet mir 5€!' },
  ]);
});

it('"💬 Nachricht senden" hands over the shown record and closes', async () => {
  const { onStartDm, onClose } = await openPopup();
  await userEvent.click(screen.getByRole('button', { name: '💬 Nachricht senden' }));
  expect(onStartDm).toHaveBeenCalledWith(BOB);
  expect(onClose).toHaveBeenCalledTimes(1);
});

it.each<[string, 'Blockieren' | 'Abbrechen', FakeAnswer, boolean, boolean]>([
  ['confirmed', 'Blockieren', { status: 200, data: {} }, true, true],
  ['cancelled', 'Abbrechen', { status: 200, data: {} }, false, false],
  ['confirmed but refused', 'Blockieren', { status: 500 }, true, false],
])('blocking, %s', async (_case, answer, response, sent, closed) => {
  routes['POST /blocks/u-bob'] = response;
  const { onClose } = await openPopup();
  await userEvent.click(screen.getByRole('button', { name: '🚫' }));
  const confirm = screen.getByRole('dialog', { name: 'User blockieren' });
  expect(confirm).toHaveTextContent('bob blockieren?');
  await userEvent.click(within(confirm).getByRole('button', { name: answer }));
  await act(async () => {
    for (let round = 0; round < 5; round += 1) await Promise.resolve();
  });

  expect(requests.some((request) => request.method === 'POST' && request.url === '/blocks/u-bob')).toBe(sent);
  expect(onClose).toHaveBeenCalledTimes(closed ? 1 : 0);
  expect(card()).toBeInTheDocument();
});

it('closes with its ✕ and with a click beside the card, not with one on it', async () => {
  const { onClose } = await openPopup();
  await userEvent.click(screen.getByText('bob'));
  expect(onClose).not.toHaveBeenCalled();
  await userEvent.click(screen.getByRole('button', { name: 'Schließen' }));
  await userEvent.click(card().parentElement!);
  expect(onClose).toHaveBeenCalledTimes(2);
});

it('loads again for another user', async () => {
  routes['GET /users/u-eve/profile'] = { status: 200, data: { id: 'u-eve', username: 'eve' } };
  const { view, onClose } = await openPopup();
  view.rerender(<ProfilePopup userId="u-eve" onClose={onClose} />);
  expect(await screen.findByRole('dialog', { name: 'Profil von eve' })).toBeInTheDocument();
  expect(screen.queryByText('bob')).toBeNull();
});
