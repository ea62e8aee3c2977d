import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import { DialogHost } from '../shell/dialogs';
import { ToastHost } from '../shell/toasts';
import type { ReactionRole } from './integrationRequests';
import { REACTION_ROLE_POST_TEXT } from './ReactionRolePostForm';
import { ReactionRolesTab } from './ReactionRolesTab';
import { serverChannel, serverRoles } from './testing/serverSettingsHarness';

const channels = [
  serverChannel('c-voice', 'Sprechzimmer', 'voice'),
  serverChannel('c-1', 'rollen', 'text'),
  serverChannel('c-forum', 'fragen', 'forum'),
  serverChannel('c-2', 'willkommen', 'text'),
];
const gaming: ReactionRole = {
  id: 'rr-1',
  emoji: '🎮',
  channel_name: 'rollen',
  role_name: 'Moderator',
  role_color: '#3b82f6',
};
const uncoloured: ReactionRole = {
  id: 'rr-2',
  emoji: ':falke:',
  channel_name: 'willkommen',
  role_name: 'Helfer',
  role_color: '',
};

let requests: RecordedRequest[];
let restore = () => {};
let listed: ReactionRole[];
/** Answers that replace the normal ones, by "METHOD path". */
let overrides: Map<string, FakeAnswer>;

beforeEach(() => {
  listed = [gaming, uncoloured];
  overrides = new Map();
  const recorded = recordRequests((request) => {
    const override = overrides.get(`${request.method} ${request.url}`);
    if (override) return override;
    if (request.url === '/servers/s-1/channels') return { status: 200, data: { channels, categories: [] } };
    if (request.url === '/servers/s-1/reaction-roles' && request.method === 'GET') return { status: 200, data: listed };
    return { status: 200, data: { success: true } };
  });
  requests = recorded.requests;
  restore = recorded.restore;
});
afterEach(() => restore());

const sent = () => requests.map((request) => `${request.method} ${request.url}`);
const listLoads = () => sent().filter((request) => request === 'GET /servers/s-1/reaction-roles').length;
const lastBody = () => requests.at(-2)?.json;
const options = (select: HTMLElement) =>
  within(select)
    .getAllByRole('option')
    .map((option) => option.textContent);

async function openTab() {
  const user = userEvent.setup();
  render(
    <>
      <ReactionRolesTab serverId="s-1" roles={serverRoles} />
      <DialogHost />
      <ToastHost />
    </>,
  );
  await waitFor(() => expect(screen.getByRole('combobox', { name: 'Kanal' })).toHaveValue('c-1'));
  return user;
}

async function fillAttach(user: ReturnType<typeof userEvent.setup>, messageId: string, emoji: string, role: string) {
  await user.selectOptions(screen.getByRole('combobox', { name: 'Kanal' }), 'c-2');
  if (messageId) await user.type(screen.getByRole('textbox', { name: 'Nachrichten-ID' }), messageId);
  if (emoji) await user.type(screen.getByRole('textbox', { name: 'Emoji' }), emoji);
  if (role) await user.selectOptions(screen.getByRole('combobox', { name: 'Rolle' }), role);
}

async function openPostMode(user: ReturnType<typeof userEvent.setup>) {
  await user.click(screen.getByRole('button', { name: 'Neue Nachricht posten' }));
  expect(screen.getByRole('button', { name: 'Neue Nachricht posten' })).toHaveAttribute('aria-pressed', 'true');
}

it('lists the active reaction roles and offers every channel but voice and every role but everyone', async () => {
  await openTab();
  expect(screen.getByRole('heading', { name: '🎭 Reaktionsrollen' })).toBeInTheDocument();
  expect(sent().sort()).toEqual(['GET /servers/s-1/channels', 'GET /servers/s-1/reaction-roles']);
  expect(screen.getByTestId('reaction-role-rr-1')).toHaveTextContent('🎮in #rollen→ModeratorLöschen');
  expect(within(screen.getByTestId('reaction-role-rr-1')).getByText('Moderator')).toHaveStyle({ color: '#3b82f6' });
  // No colour of its own: the default one.
  expect(within(screen.getByTestId('reaction-role-rr-2')).getByText('Helfer')).toHaveStyle({ color: '#99aab5' });

  expect(screen.getByRole('button', { name: 'An bestehende Nachricht anhängen' })).toHaveAttribute(
    'aria-pressed',
    'true',
  );
  expect(options(screen.getByRole('combobox', { name: 'Kanal' }))).toEqual(['#rollen', '#fragen', '#willkommen']);
  expect(options(screen.getByRole('combobox', { name: 'Rolle' }))).toEqual([
    'Rolle wählen...',
    'Admin',
    'Moderator',
    'Helfer',
  ]);
  expect(screen.getByRole('textbox', { name: 'Nachrichten-ID' })).toHaveAttribute('placeholder', 'z.B. a1b2c3d4-...');
  expect(screen.getByRole('textbox', { name: 'Emoji' })).toHaveAttribute('placeholder', 'z.B. 🎮 oder :customname:');
  expect(
    screen.getByText(
      'Rechtsklick auf eine Nachricht → "Nachrichten-ID kopieren" (falls vorhanden) oder die ID aus der Datenbank/URL entnehmen.',
    ),
  ).toBeInTheDocument();
});

it('says so when there are none', async () => {
  listed = [];
  await openTab();
  expect(await screen.findByText('Noch keine Reaktionsrollen eingerichtet.')).toBeInTheDocument();
});

it('deletes a reaction role only when confirmed, then loads the list again', async () => {
  const user = await openTab();
  const remove = () =>
    user.click(within(screen.getByTestId('reaction-role-rr-1')).getByRole('button', { name: 'Löschen' }));
  await remove();
  const dialog = await screen.findByRole('dialog', { name: 'Reaktionsrolle löschen' });
  expect(dialog).toHaveTextContent('Diese Reaktionsrolle löschen?');
  await user.click(within(dialog).getByRole('button', { name: 'Abbrechen' }));
  expect(sent()).not.toContain('DELETE /servers/s-1/reaction-roles/rr-1');

  await remove();
  listed = [uncoloured];
  await user.click(within(await screen.findByRole('dialog')).getByRole('button', { name: 'Löschen' }));
  await waitFor(() => expect(screen.queryByTestId('reaction-role-rr-1')).toBeNull());
  expect(sent().slice(-2)).toEqual(['DELETE /servers/s-1/reaction-roles/rr-1', 'GET /servers/s-1/reaction-roles']);
});

it('binds a trimmed message id and emoji to the role, empties those fields and loads the list again', async () => {
  const user = await openTab();
  await fillAttach(user, '  m-42 ', ' 🎮 ', 'r-mod');
  await user.click(screen.getByRole('button', { name: 'Hinzufügen' }));
  await waitFor(() => expect(listLoads()).toBe(2));
  expect(sent().at(-2)).toBe('POST /servers/s-1/reaction-roles');
  expect(lastBody()).toEqual({ channelId: 'c-2', messageId: 'm-42', emoji: '🎮', roleId: 'r-mod' });
  expect(screen.getByRole('textbox', { name: 'Nachrichten-ID' })).toHaveValue('');
  expect(screen.getByRole('textbox', { name: 'Emoji' })).toHaveValue('');
  expect(screen.getByRole('combobox', { name: 'Rolle' })).toHaveValue('');
  expect(screen.getByRole('combobox', { name: 'Kanal' })).toHaveValue('c-2');
});

it.each([
  ['an empty message id', '', '🎮', 'r-mod'],
  ['a blank message id', '   ', '🎮', 'r-mod'],
  ['an empty emoji', 'm-1', '', 'r-mod'],
  ['no role', 'm-1', '🎮', ''],
])('with %s asks for every field and sends nothing', async (_case, messageId, emoji, role) => {
  const user = await openTab();
  await fillAttach(user, messageId, emoji, role);
  await user.click(screen.getByRole('button', { name: 'Hinzufügen' }));
  expect(await screen.findByRole('status')).toHaveTextContent('❌ Alle Felder ausfüllen!');
  expect(sent().filter((request) => request.startsWith('POST'))).toEqual([]);
});

it.each([
  ['the backend’s text', { status: 404, data: { error: 'Nachricht nicht gefunden' } }, 'Nachricht nicht gefunden'],
  ['"Fehler" without one', { status: 500 }, 'Fehler'],
] as [string, FakeAnswer, string][])('a refused binding shows %s and keeps the fields', async (_case, answer, text) => {
  overrides.set('POST /servers/s-1/reaction-roles', answer);
  const user = await openTab();
  await fillAttach(user, 'm-1', '🎮', 'r-admin');
  await user.click(screen.getByRole('button', { name: 'Hinzufügen' }));
  expect(await screen.findByRole('status')).toHaveTextContent(`❌ ${text}`);
  expect(screen.getByRole('textbox', { name: 'Nachrichten-ID' })).toHaveValue('m-1');
  expect(listLoads()).toBe(1);
});

it('posts a new message with the complete pairs, trimmed, then starts over with one empty row', async () => {
  const user = await openTab();
  await openPostMode(user);
  const text = screen.getByRole('textbox', { name: 'Nachrichtentext' });
  expect(text).toHaveValue(REACTION_ROLE_POST_TEXT);
  expect(text).toHaveAttribute('rows', '2');
  expect(screen.queryByRole('button', { name: /entfernen/ })).toBeNull();

  for (let row = 0; row < 3; row++) await user.click(screen.getByRole('button', { name: '+ Paar hinzufügen' }));
  expect(screen.getAllByTestId('reaction-role-pair')).toHaveLength(4);
  await user.type(screen.getByRole('textbox', { name: 'Emoji 1' }), ' 🎮 ');
  await user.selectOptions(screen.getByRole('combobox', { name: 'Rolle 1' }), 'r-admin');
  // A blank emoji and a missing role leave their rows out.
  await user.type(screen.getByRole('textbox', { name: 'Emoji 2' }), '  ');
  await user.selectOptions(screen.getByRole('combobox', { name: 'Rolle 2' }), 'r-mod');
  await user.type(screen.getByRole('textbox', { name: 'Emoji 3' }), '🎨');
  await user.type(screen.getByRole('textbox', { name: 'Emoji 4' }), ':falke:');
  await user.selectOptions(screen.getByRole('combobox', { name: 'Rolle 4' }), 'r-help');
  await user.selectOptions(screen.getByRole('combobox', { name: 'Kanal' }), 'c-forum');
  await user.clear(text);
  await user.type(text, 'Wählt eure Spiele!');

  await user.click(screen.getByRole('button', { name: 'Nachricht posten' }));
  await waitFor(() => expect(listLoads()).toBe(2));
  expect(sent().at(-2)).toBe('POST /servers/s-1/reaction-roles/post');
  expect(lastBody()).toEqual({
    channelId: 'c-forum',
    content: 'Wählt eure Spiele!',
    pairs: [
      { emoji: '🎮', roleId: 'r-admin' },
      { emoji: ':falke:', roleId: 'r-help' },
    ],
  });
  expect(screen.getAllByTestId('reaction-role-pair')).toHaveLength(1);
  expect(screen.getByRole('textbox', { name: 'Emoji 1' })).toHaveValue('');
  expect(screen.getByRole('combobox', { name: 'Rolle 1' })).toHaveValue('');
  expect(text).toHaveValue(REACTION_ROLE_POST_TEXT);
});

it('"✕" removes its own row', async () => {
  const user = await openTab();
  await openPostMode(user);
  await user.click(screen.getByRole('button', { name: '+ Paar hinzufügen' }));
  await user.type(screen.getByRole('textbox', { name: 'Emoji 1' }), 'a');
  await user.type(screen.getByRole('textbox', { name: 'Emoji 2' }), 'b');
  await user.click(screen.getByRole('button', { name: 'Paar 1 entfernen' }));
  expect(screen.getAllByRole('textbox', { name: /^Emoji/ }).map((field) => (field as HTMLInputElement).value)).toEqual([
    'b',
  ]);
  expect(screen.queryByRole('button', { name: /entfernen/ })).toBeNull();
});

it.each([
  ['only a blank emoji row', channels, ' ', 'r-admin'],
  ['a row without a role', channels, '🎮', ''],
  ['no channel to post in', [channels[0]!], '🎮', 'r-admin'],
])('with %s shows the system alert and sends nothing', async (_case, serverChannels, emoji, role) => {
  overrides.set('GET /servers/s-1/channels', { status: 200, data: serverChannels });
  const alert = vi.spyOn(window, 'alert').mockImplementation(() => undefined);
  const user = userEvent.setup();
  render(<ReactionRolesTab serverId="s-1" roles={serverRoles} />);
  await waitFor(() => expect(requests).toHaveLength(2));
  await openPostMode(user);
  await user.type(screen.getByRole('textbox', { name: 'Emoji 1' }), emoji);
  if (role) await user.selectOptions(screen.getByRole('combobox', { name: 'Rolle 1' }), role);
  await user.click(screen.getByRole('button', { name: 'Nachricht posten' }));
  expect(alert).toHaveBeenCalledWith('Mindestens ein vollständiges Emoji-Rollen-Paar nötig!');
  expect(sent().filter((request) => request.startsWith('POST'))).toEqual([]);
});

it.each([
  [
    'the backend’s text',
    { status: 403, data: { error: 'Keine Berechtigung für diesen Kanal' } },
    'Keine Berechtigung für diesen Kanal',
  ],
  ['"Fehler" without one', 'network', 'Fehler'],
] as [string, FakeAnswer, string][])('a refused post shows %s and keeps the rows', async (_case, answer, text) => {
  overrides.set('POST /servers/s-1/reaction-roles/post', answer);
  const user = await openTab();
  await openPostMode(user);
  await user.type(screen.getByRole('textbox', { name: 'Emoji 1' }), '🎮');
  await user.selectOptions(screen.getByRole('combobox', { name: 'Rolle 1' }), 'r-admin');
  await user.click(screen.getByRole('button', { name: 'Nachricht posten' }));
  expect(await screen.findByRole('status')).toHaveTextContent(`❌ ${text}`);
  expect(screen.getByRole('textbox', { name: 'Emoji 1' })).toHaveValue('🎮');
});
