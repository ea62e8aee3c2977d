import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, expect, it, vi } from 'vitest';
import type { Category, Channel, Role } from '../core/records';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import { CreateChannelDialog } from './CreateChannelDialog';

const roles: Role[] = [
  { id: 'r-all', name: 'everyone', color: '#99aab5', position: 0 },
  { id: 'r-mod', name: 'Mods', color: '#22aa44', position: 1 },
];
const lobby: Category = { id: 'k-1', name: 'Lobby', position: 0 };
const games: Category = { id: 'k-2', name: 'Spiele', position: 1 };

const createdChannel = (name: string): Channel => ({
  id: 'c-new',
  server_id: 's-1',
  name,
  type: 'text',
  position: 3,
});

let restore = () => {};
afterEach(() => restore());

/** Answers the create requests with `channel` and `category` answers and every overwrite list as empty. */
function backend(answers: { channel?: FakeAnswer; category?: FakeAnswer } = {}): RecordedRequest[] {
  const recorded = recordRequests((request) => {
    if (request.url === '/servers/s-1/channels') return answers.channel ?? { status: 201, data: createdChannel('x') };
    if (request.url === '/servers/s-1/categories') return answers.category ?? { status: 201, data: games };
    if (request.url.endsWith('/permissions')) return { status: 200, data: [] };
    return { status: 404 };
  });
  restore = recorded.restore;
  return recorded.requests;
}

function open(categories: Category[] = [lobby, games]) {
  const callbacks = { onChannelCreated: vi.fn(), onCategoryCreated: vi.fn(), onClose: vi.fn() };
  render(<CreateChannelDialog serverId="s-1" categories={categories} roles={roles} {...callbacks} />);
  return callbacks;
}

const sent = (requests: RecordedRequest[], url: string) =>
  requests.filter((request) => request.method === 'POST' && request.url === url).map((request) => request.json);
const nameField = () => screen.getByPlaceholderText('z.B. allgemein-chat');
const createButton = () => screen.getByTestId('create-channel');

it('opens on the name field, the text kind and the first category', () => {
  backend();
  open();
  expect(screen.getByRole('dialog', { name: 'Kanal erstellen' })).toBeInTheDocument();
  expect(nameField()).toHaveFocus();
  expect(screen.getByRole('button', { pressed: true })).toHaveTextContent('#TextSchreiben, Bilder & Dateien teilen');
  expect(screen.getByRole('combobox')).toHaveDisplayValue('Lobby');
  expect(
    within(screen.getByRole('combobox'))
      .getAllByRole('option')
      .map((option) => option.textContent),
  ).toEqual(['Ohne Kategorie', 'Lobby', 'Spiele']);
  expect(createButton()).toBeDisabled();
});

it.each([
  ['Text', undefined, { type: 'text', category_id: 'k-1', is_announcement: false, media_only: false }],
  ['Voice', 'Spiele', { type: 'voice', category_id: 'k-2', is_announcement: false, media_only: false }],
  ['Ankündigung', undefined, { type: 'text', category_id: 'k-1', is_announcement: true, media_only: false }],
  ['Nur Medien', 'Ohne Kategorie', { type: 'text', category_id: null, is_announcement: false, media_only: true }],
  ['Forum', undefined, { type: 'forum', category_id: 'k-1', is_announcement: false, media_only: false }],
])('creates a channel of kind "%s" in category %s', async (title, category, expected) => {
  const requests = backend();
  open();
  await userEvent.type(nameField(), '  Neuer Kanal ');
  await userEvent.click(screen.getByRole('button', { name: new RegExp(`^\\S+${title}`) }));
  if (category) await userEvent.selectOptions(screen.getByRole('combobox'), category);
  await userEvent.click(createButton());
  // Trimmed, and the inner blank a "-" as the backend writes it: the name keeps its capitals.
  expect(sent(requests, '/servers/s-1/channels')).toEqual([{ name: 'Neuer-Kanal', ...expected }]);
  expect(await screen.findByRole('heading', { name: '#x → Mods' })).toBeInTheDocument();
});

it('creates with Enter, reports the channel and moves on to its permissions', async () => {
  const requests = backend({ channel: { status: 201, data: createdChannel('Neuer Kanal') } });
  const { onChannelCreated, onClose } = open();
  await userEvent.type(nameField(), 'Neuer Kanal{Enter}');

  expect(onChannelCreated).toHaveBeenCalledWith(createdChannel('Neuer Kanal'));
  const step = await screen.findByRole('dialog', { name: '✅ #Neuer Kanal erstellt' });
  expect(within(step).getByRole('heading', { level: 2 })).toHaveTextContent('✅ #Neuer Kanal erstellt');
  expect(step).toHaveTextContent(
    'Du kannst jetzt direkt festlegen, welche Rollen diesen Kanal sehen oder darin schreiben dürfen — oder das später in den Kanal-Einstellungen erledigen.',
  );
  expect(await within(step).findByRole('heading', { name: '#Neuer Kanal → Mods' })).toBeInTheDocument();
  expect(requests.map((request) => `${request.method} ${request.url}`)).toContain('GET /channels/c-new/permissions');

  // A click beside the box no longer closes; "Fertig" does.
  await userEvent.click(step.parentElement!);
  expect(onClose).not.toHaveBeenCalled();
  await userEvent.click(within(step).getByRole('button', { name: 'Fertig' }));
  expect(onClose).toHaveBeenCalledTimes(1);
});

it('offers no create for a blank name and shows "Erstelle..." while it runs', async () => {
  let answer: (value: FakeAnswer) => void = () => {};
  const recorded = recordRequests((request) =>
    request.url.endsWith('/permissions')
      ? { status: 200, data: [] }
      : new Promise<FakeAnswer>((resolve) => (answer = resolve)),
  );
  restore = recorded.restore;
  open();
  await userEvent.type(nameField(), '   ');
  expect(createButton()).toBeDisabled();
  await userEvent.type(nameField(), '{Enter}');
  expect(recorded.requests).toEqual([]);

  await userEvent.type(nameField(), 'a');
  await userEvent.click(createButton());
  expect(createButton()).toHaveTextContent('Erstelle...');
  expect(createButton()).toBeDisabled();
  await userEvent.type(nameField(), '{Enter}');
  expect(recorded.requests).toHaveLength(1);
  await act(async () => {
    answer({ status: 201, data: createdChannel('a') });
    await new Promise((done) => setTimeout(done, 0));
  });
  expect(screen.getByRole('dialog', { name: '✅ #a erstellt' })).toBeInTheDocument();
  expect(await screen.findByRole('heading', { name: '#a → Mods' })).toBeInTheDocument();
});

it('without categories offers no choice, sends null, and a new category becomes the choice', async () => {
  const requests = backend();
  const { onCategoryCreated } = open([]);
  expect(screen.queryByRole('combobox')).toBeNull();

  await userEvent.click(screen.getByRole('button', { name: '+ Neue Kategorie erstellen' }));
  const row = within(screen.getByRole('group', { name: 'Neue Kategorie' }));
  expect(row.getByPlaceholderText('Kategorie-Name')).toHaveFocus();
  await userEvent.type(row.getByPlaceholderText('Kategorie-Name'), ' Spiele{Enter}');

  expect(sent(requests, '/servers/s-1/categories')).toEqual([{ name: ' Spiele' }]);
  expect(onCategoryCreated).toHaveBeenCalledWith(games);
  expect(screen.queryByRole('group', { name: 'Neue Kategorie' })).toBeNull();
  expect(screen.getByRole('combobox')).toHaveDisplayValue('Spiele');

  await userEvent.type(nameField(), 'lobby');
  await userEvent.click(createButton());
  expect(sent(requests, '/servers/s-1/channels')).toEqual([
    { name: 'lobby', type: 'text', category_id: 'k-2', is_announcement: false, media_only: false },
  ]);
  expect(await screen.findByRole('heading', { name: '#x → Mods' })).toBeInTheDocument();
});

it('sends a channel without category while the server has none', async () => {
  const requests = backend();
  open([]);
  await userEvent.type(nameField(), 'lobby{Enter}');
  expect(sent(requests, '/servers/s-1/channels')).toEqual([
    { name: 'lobby', type: 'text', category_id: null, is_announcement: false, media_only: false },
  ]);
  expect(await screen.findByRole('heading', { name: '#x → Mods' })).toBeInTheDocument();
});

it('closes the category row with "✕", emptying it, and sends no blank category', async () => {
  const requests = backend();
  open([]);
  await userEvent.click(screen.getByRole('button', { name: '+ Neue Kategorie erstellen' }));
  await userEvent.type(screen.getByPlaceholderText('Kategorie-Name'), '  ');
  await userEvent.click(screen.getByTestId('create-category'));
  expect(requests).toEqual([]);

  await userEvent.type(screen.getByPlaceholderText('Kategorie-Name'), 'weg');
  await userEvent.click(screen.getByRole('button', { name: 'Neue Kategorie verwerfen' }));
  expect(screen.queryByPlaceholderText('Kategorie-Name')).toBeNull();
  await userEvent.click(screen.getByRole('button', { name: '+ Neue Kategorie erstellen' }));
  expect(screen.getByPlaceholderText('Kategorie-Name')).toHaveValue('');
});

it.each([
  ['channel', { error: 'Name vergeben' }, 'Name vergeben'],
  ['channel', {}, 'Fehler beim Erstellen des Kanals'],
  ['category', { error: 'Zu viele Kategorien' }, 'Zu viele Kategorien'],
  ['category', undefined, 'Fehler beim Erstellen der Kategorie'],
] as const)('a refused %s shows "%s"', async (what, body, line) => {
  backend({ [what]: { status: 400, data: body } });
  const { onChannelCreated, onCategoryCreated } = open();
  if (what === 'category') {
    await userEvent.click(screen.getByRole('button', { name: '+ Neue Kategorie erstellen' }));
    await userEvent.type(screen.getByPlaceholderText('Kategorie-Name'), 'Spiele{Enter}');
  } else {
    await userEvent.type(nameField(), 'lobby{Enter}');
  }
  expect(await screen.findByRole('alert')).toHaveTextContent(line);
  expect(screen.getByRole('dialog', { name: 'Kanal erstellen' })).toBeInTheDocument();
  expect(onChannelCreated).not.toHaveBeenCalled();
  expect(onCategoryCreated).not.toHaveBeenCalled();
  expect(createButton()).toHaveTextContent('Erstellen');
});

it('clears the error line when it tries again', async () => {
  let refuse = true;
  const recorded = recordRequests(() =>
    refuse ? { status: 500, data: { error: 'Kaputt' } } : { status: 201, data: createdChannel('lobby') },
  );
  restore = recorded.restore;
  const { onChannelCreated } = open();
  await userEvent.type(nameField(), 'lobby{Enter}');
  expect(await screen.findByRole('alert')).toHaveTextContent('Kaputt');
  refuse = false;
  await userEvent.click(createButton());
  expect(onChannelCreated).toHaveBeenCalledTimes(1);
  expect(screen.queryByRole('alert')).toBeNull();
  expect(await screen.findByRole('heading', { name: '#lobby → Mods' })).toBeInTheDocument();
});

it('closes the form with "✕", "Abbrechen" or a click beside the box', () => {
  backend();
  const { onClose } = open();
  const dialog = screen.getByRole('dialog', { name: 'Kanal erstellen' });
  fireEvent.click(dialog);
  expect(onClose).not.toHaveBeenCalled();
  fireEvent.click(within(dialog).getByRole('button', { name: 'Schließen' }));
  fireEvent.click(within(dialog).getByRole('button', { name: 'Abbrechen' }));
  fireEvent.click(dialog.parentElement!);
  expect(onClose).toHaveBeenCalledTimes(3);
});
