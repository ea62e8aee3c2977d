import { act, fireEvent, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, expect, it, vi } from 'vitest';
import type { User } from '../core/records';
import { sessionStore } from '../core/sessionStore';
import { ProfileTab } from './ProfileTab';
import { fakeRoutes, ME, openSettings, settle, signOut, writes, type Routes } from './testing/settingsHarness';

let restore = () => {};

afterEach(() => {
  restore();
  signOut();
  vi.useRealTimers();
});

const echoPatch: Routes[string] = (request) => ({
  status: 200,
  data: { ...sessionStore.getState().user, ...(request.json as object) },
});

async function openProfile(user: User, routes: Routes = {}) {
  const backend = fakeRoutes({ 'GET /users/me': { status: 200, data: user }, 'PATCH /users/me': echoPatch, ...routes });
  restore = backend.restore;
  await openSettings({ profil: ProfileTab }, user);
  return backend.requests;
}

const save = () => userEvent.click(screen.getByRole('button', { name: 'Änderungen speichern' }));

it.each<{ name: string; user: User; edit: () => Promise<void>; sent: object | null }>([
  { name: 'nothing changed', user: ME, edit: async () => {}, sent: null },
  {
    name: 'the profile colour cleared',
    user: { ...ME, accent_color: '#3b82f6' },
    edit: () => userEvent.click(screen.getByRole('button', { name: 'Zurücksetzen' })),
    sent: { accent_color: null },
  },
  {
    name: 'the profile colour set back to the stored one',
    user: { ...ME, accent_color: '#3b82f6' },
    edit: async () => {
      await userEvent.click(screen.getByRole('button', { name: '#ef4444' }));
      await userEvent.click(screen.getByRole('button', { name: '#3b82f6' }));
    },
    sent: null,
  },
  {
    name: 'an absent bio left empty and a new name',
    user: ME,
    edit: async () => {
      await userEvent.clear(screen.getByPlaceholderText('Dein Username'));
      await userEvent.type(screen.getByPlaceholderText('Dein Username'), 'alicia');
    },
    sent: { username: 'alicia' },
  },
  {
    name: 'presence, pronouns and bio',
    user: { ...ME, bio: 'Hallo', pronouns: 'sie/ihr' },
    edit: async () => {
      await userEvent.click(screen.getByRole('radio', { name: /Nicht stören/ }));
      await userEvent.clear(screen.getByPlaceholderText('z.B. sie/ihr, er/ihm, they/them'));
      await userEvent.type(screen.getByPlaceholderText('Erzähl etwas über dich...'), '!');
    },
    sent: { status: 'dnd', pronouns: '', bio: 'Hallo!' },
  },
])('saving with $name sends only the changed fields', async ({ user, edit, sent }) => {
  const requests = await openProfile(user);
  await edit();
  await save();
  await settle();

  expect(writes(requests)).toEqual(sent ? [{ method: 'PATCH', url: '/users/me', json: sent }] : []);
  expect(screen.getByRole('button', { name: '✓ Gespeichert!' })).toBeInTheDocument();
});

it('shows "✓ Gespeichert!" for two seconds after a save', async () => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  await openProfile(ME);
  fireEvent.click(screen.getByRole('button', { name: 'Änderungen speichern' }));
  await settle();
  expect(screen.getByRole('button', { name: '✓ Gespeichert!' })).toBeInTheDocument();

  act(() => {
    vi.advanceTimersByTime(1900);
  });
  expect(screen.getByRole('button', { name: '✓ Gespeichert!' })).toBeInTheDocument();
  act(() => {
    vi.advanceTimersByTime(200);
  });
  expect(screen.getByRole('button', { name: 'Änderungen speichern' })).toBeInTheDocument();
});

it('uploads a chosen picture first, then sends the new name, and keeps the new picture', async () => {
  const requests = await openProfile(ME, {
    'POST /upload/avatar': { status: 200, data: { avatar: '/uploads/neu.png' } },
  });
  await userEvent.upload(
    screen.getByLabelText('Profilbild-Datei'),
    new File(['png'], 'ich.png', { type: 'image/png' }),
  );
  expect(await screen.findByRole('img', { name: 'Profilbild' })).toHaveAttribute(
    'src',
    expect.stringMatching(/^data:/),
  );
  await userEvent.type(screen.getByPlaceholderText('Dein Username'), 'a');
  await save();
  await settle();

  expect(requests.filter((request) => request.method !== 'GET').map((request) => request.url)).toEqual([
    '/upload/avatar',
    '/users/me',
  ]);
  expect(requests[requests.length - 1]!.json).toEqual({ username: 'alicea' });
  expect(requests.find((request) => request.url === '/upload/avatar')!.data).toBeInstanceOf(FormData);
  expect(sessionStore.getState().user).toMatchObject({ username: 'alicea', avatar: '/uploads/neu.png' });
});

it('a picture alone is uploaded and stored without a change of fields', async () => {
  const requests = await openProfile(ME, {
    'POST /upload/avatar': { status: 200, data: { avatar: '/uploads/neu.png' } },
  });
  await userEvent.upload(
    screen.getByLabelText('Profilbild-Datei'),
    new File(['png'], 'ich.png', { type: 'image/png' }),
  );
  await save();
  await settle();

  expect(writes(requests).map((request) => request.url)).toEqual(['/upload/avatar']);
  expect(sessionStore.getState().user?.avatar).toBe('/uploads/neu.png');
});

it.each([
  [
    'the backend refuses',
    { status: 400, data: { error: 'Dieser Username ist vergeben' } },
    'Dieser Username ist vergeben',
  ],
  ['the backend fails without a reason', { status: 500 }, 'Fehler beim Speichern'],
] as const)('when %s, the toast tells why and the input stays', async (_case, answer, text) => {
  const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
  await openProfile(ME, { 'PATCH /users/me': answer });
  await userEvent.type(screen.getByPlaceholderText('Dein Username'), 'x');
  await save();
  await settle();

  expect(await screen.findByRole('status')).toHaveTextContent(text);
  expect(logged).toHaveBeenCalledWith('Save error:', expect.anything());
  expect(screen.getByPlaceholderText('Dein Username')).toHaveValue('alicex');
  expect(sessionStore.getState().user?.username).toBe('alice');
  logged.mockRestore();
});

it('counts the characters of "Über mich"', async () => {
  await openProfile({ ...ME, bio: 'Hallo' });
  expect(screen.getByText('5/190')).toBeInTheDocument();
  await userEvent.type(screen.getByPlaceholderText('Erzähl etwas über dich...'), ' du');
  expect(screen.getByText('8/190')).toBeInTheDocument();
});

it.each([
  ['a new banner is stored', { status: 200, data: { banner: '/uploads/banner.png' } }, null],
  ['a refused banner tells why', { status: 413, data: { error: 'Datei zu groß' } }, 'Datei zu groß'],
  ['a failed banner upload says so', 'network' as const, 'Fehler beim Hochladen'],
] as const)('%s', async (_case, answer, toast) => {
  const requests = await openProfile(ME, { 'POST /upload/banner': answer });
  await userEvent.upload(screen.getByLabelText('Banner-Datei'), new File(['png'], 'b.png', { type: 'image/png' }));
  await settle();

  expect(writes(requests).map((request) => request.url)).toEqual(['/upload/banner']);
  if (toast) {
    expect(await screen.findByRole('status')).toHaveTextContent(toast);
    expect(sessionStore.getState().user?.banner).toBeUndefined();
  } else {
    expect(sessionStore.getState().user?.banner).toBe('/uploads/banner.png');
    expect(screen.getByTestId('profile-banner').style.backgroundImage).toContain('/uploads/banner.png');
  }
});

it.each([
  ['never', 'Nie löschen', null],
  ['four hours', '4 Stunden', '4h'],
])('the status line kept for %s sends its expiry and stores the answer', async (_case, label, expiry) => {
  const requests = await openProfile(ME);
  await userEvent.type(screen.getByPlaceholderText('Was machst du gerade?'), 'Im Urlaub');
  await userEvent.selectOptions(screen.getByRole('combobox', { name: 'Status löschen nach' }), label);
  await userEvent.click(screen.getByRole('button', { name: 'Status setzen' }));
  await settle();

  expect(writes(requests)).toEqual([
    {
      method: 'PATCH',
      url: '/users/me',
      json: { custom_status: 'Im Urlaub', custom_status_emoji: null, custom_status_expires_in: expiry },
    },
  ]);
  expect(sessionStore.getState().user?.custom_status).toBe('Im Urlaub');
  expect(screen.getByRole('button', { name: '✓ Gespeichert!' })).toBeInTheDocument();
});

it('the status emoji comes from the picker and can be removed again', async () => {
  const requests = await openProfile(ME);
  await userEvent.click(screen.getByRole('button', { name: 'Status-Emoji wählen' }));
  const grid = within(screen.getByRole('dialog', { name: 'Emojis' })).getByRole('tabpanel');
  const first = within(grid).getAllByRole('button')[0]!;
  const chosen = first.textContent;
  await userEvent.click(first);
  expect(screen.queryByRole('dialog', { name: 'Emojis' })).toBeNull();
  expect(screen.getByRole('button', { name: 'Status-Emoji wählen' })).toHaveTextContent(chosen);

  await userEvent.click(screen.getByRole('button', { name: 'Status setzen' }));
  await settle();
  expect(writes(requests)[0]?.json).toMatchObject({ custom_status_emoji: chosen });

  await userEvent.click(screen.getByTitle('Emoji entfernen'));
  expect(screen.getByRole('button', { name: 'Status-Emoji wählen' })).toHaveTextContent('🙂');
});

it('a refused status line tells why', async () => {
  await openProfile(ME, { 'PATCH /users/me': { status: 400, data: { error: 'Status zu lang' } } });
  await userEvent.click(screen.getByRole('button', { name: 'Status setzen' }));
  await settle();
  expect(await screen.findByRole('status')).toHaveTextContent('Status zu lang');
  expect(screen.getByRole('button', { name: 'Status setzen' })).toBeInTheDocument();
});

const WEARING: User = { ...ME, active_frame: 'nebula', active_name_effect: 'nebula', active_banner_effect: 'gone' };
const NEBULA_OWNED = { item_key: 'nebula', frame_effect: 'frame-nebula', name_effect: 'name-prisma' };

it.each([
  ['an inventory holding the item', { status: 200, data: [NEBULA_OWNED] }, ['frame-nebula', 'name-prisma']],
  ['an unknown inventory', { status: 500 }, ['', '']],
])('the preview wears the own active effects found in %s', async (_case, answer, [frame, name]) => {
  await openProfile(WEARING, { 'GET /users/me/inventory': answer });
  const preview = within(screen.getByTestId('cosmetic-preview'));
  expect(preview.getByTestId('cosmetic-preview-frame').className.trim()).toBe(`cosmetic-preview-frame ${frame}`.trim());
  expect(preview.getByText('alice').className.trim()).toBe(`cosmetic-preview-name ${name}`.trim());
  // The active banner item is not in the inventory, so the banner stays plain.
  expect(preview.getByTestId('cosmetic-preview-banner').className).toBe('cosmetic-preview-banner');
});
