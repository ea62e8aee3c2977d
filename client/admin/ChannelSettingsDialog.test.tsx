import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, expect, it, vi } from 'vitest';
import type { Channel, Role } from '../core/records';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import { ChannelSettingsDialog } from './ChannelSettingsDialog';

const roles: Role[] = [
  { id: 'r-all', name: 'everyone', color: '#99aab5', position: 0 },
  { id: 'r-mod', name: 'Mods', color: '#22aa44', position: 1 },
];

const textChannel: Channel = {
  id: 'c-1',
  server_id: 's-1',
  name: 'allgemein',
  type: 'text',
  category_id: 'k-1',
  position: 2,
  topic: 'Alles Mögliche',
  slowmode_seconds: 30,
  is_nsfw: false,
  is_announcement: true,
};

// A voice channel that still carries text fields: they are sent back as they are.
const voiceChannel: Channel = {
  id: 'c-2',
  server_id: 's-1',
  name: 'sprache',
  type: 'voice',
  position: 0,
  topic: 'alt',
  slowmode_seconds: 60,
};

let restore = () => {};
afterEach(() => restore());

function backend(patch: () => FakeAnswer | Promise<FakeAnswer> = () => ({ status: 204 })): RecordedRequest[] {
  const recorded = recordRequests((request) =>
    request.method === 'PATCH' ? patch() : { status: 200, data: [{ role_id: 'r-mod', allow: 2, deny: 0 }] },
  );
  restore = recorded.restore;
  return recorded.requests;
}

function open(channel: Channel) {
  const callbacks = { onUpdate: vi.fn(), onClose: vi.fn() };
  render(<ChannelSettingsDialog serverId="s-1" channel={channel} roles={roles} {...callbacks} />);
  return callbacks;
}

const patches = (requests: RecordedRequest[]) =>
  requests.filter((request) => request.method === 'PATCH').map((request) => [request.url, request.json]);
const toggle = (title: string) => within(screen.getByRole('group', { name: title })).getByRole('button');
const save = () => userEvent.click(screen.getByRole('button', { name: 'Änderungen speichern' }));

it('opens a text channel on its overview, preset from the channel', () => {
  backend();
  open(textChannel);
  const dialog = screen.getByTestId('channel-settings');
  expect(dialog).toHaveAttribute('role', 'dialog');
  expect(within(dialog).getByRole('heading', { level: 3 })).toHaveTextContent('#allgemein');
  expect(screen.getAllByRole('tab').map((tab) => tab.textContent)).toEqual(['⚙️ Übersicht', '🔒 Berechtigungen']);
  expect(screen.getByRole('tab', { selected: true })).toHaveTextContent('⚙️ Übersicht');
  expect(screen.getByRole('heading', { level: 2 })).toHaveTextContent('Kanal-Übersicht');

  expect(screen.getByRole('textbox', { name: 'Kanal-Name' })).toHaveValue('allgemein');
  expect(screen.getByRole('textbox', { name: 'Thema' })).toHaveValue('Alles Mögliche');
  expect(screen.getByRole('textbox', { name: 'Thema' })).toHaveAttribute(
    'placeholder',
    'Worum geht es in diesem Kanal?',
  );
  expect(screen.getByRole('combobox', { name: 'Slowmode' })).toHaveDisplayValue('30 Sekunden');
  expect(toggle('🔞 NSFW-Kanal')).toHaveTextContent('AUS');
  expect(toggle('📢 Ankündigungs-Kanal')).toHaveTextContent('AN');
  expect(toggle('🖼️ Nur-Medien-Kanal')).toHaveTextContent('AUS');
  expect(screen.getByRole('group', { name: '🔞 NSFW-Kanal' })).toHaveTextContent(
    'Nur für Nutzer die NSFW-Inhalte erlaubt haben',
  );
  expect(screen.queryByRole('slider')).toBeNull();
});

it('writes a typed name in lower case with "-" for blanks', async () => {
  backend();
  open(textChannel);
  const name = screen.getByRole('textbox', { name: 'Kanal-Name' });
  await userEvent.clear(name);
  await userEvent.type(name, 'Neue Ideen');
  expect(name).toHaveValue('neue-ideen');
});

it('saves all seven fields, gives the shell the changed channel and closes', async () => {
  const requests = backend();
  const { onUpdate, onClose } = open(textChannel);
  await userEvent.type(screen.getByRole('textbox', { name: 'Kanal-Name' }), ' Zwei');
  await userEvent.selectOptions(screen.getByRole('combobox', { name: 'Slowmode' }), '1 Stunde');
  expect(screen.getByRole('combobox', { name: 'Slowmode' })).toHaveDisplayValue('1 Stunde');
  await userEvent.click(toggle('🔞 NSFW-Kanal'));
  await userEvent.click(toggle('📢 Ankündigungs-Kanal'));
  expect(toggle('🔞 NSFW-Kanal')).toHaveTextContent('AN');
  await save();

  const sent = {
    name: 'allgemein-zwei',
    topic: 'Alles Mögliche',
    slowmode_seconds: 3600,
    is_nsfw: true,
    is_announcement: false,
    media_only: false,
    user_limit: 0,
  };
  expect(patches(requests)).toEqual([['/servers/s-1/channels/c-1', sent]]);
  expect(onUpdate).toHaveBeenCalledWith({ ...textChannel, ...sent });
  expect(onClose).toHaveBeenCalledTimes(1);
});

it('shows a voice channel only its user limit and still sends every field', async () => {
  const requests = backend();
  const { onUpdate } = open(voiceChannel);
  expect(screen.queryByRole('textbox', { name: 'Thema' })).toBeNull();
  expect(screen.queryByRole('combobox')).toBeNull();
  expect(screen.queryByText('🔞 NSFW-Kanal')).toBeNull();
  const slider = screen.getByRole('slider');
  expect(slider).toHaveAttribute('min', '0');
  expect(slider).toHaveAttribute('max', '99');
  expect(screen.getByText(/^User-Limit:/)).toHaveTextContent('User-Limit: Unbegrenzt');

  fireEvent.change(slider, { target: { value: '12' } });
  expect(screen.getByText(/^User-Limit:/)).toHaveTextContent('User-Limit: 12');
  await save();
  const sent = {
    name: 'sprache',
    topic: 'alt',
    slowmode_seconds: 60,
    is_nsfw: false,
    is_announcement: false,
    media_only: false,
    user_limit: 12,
  };
  expect(patches(requests)).toEqual([['/servers/s-1/channels/c-2', sent]]);
  expect(onUpdate).toHaveBeenCalledWith({ ...voiceChannel, ...sent });
});

it('stays open and silent when saving fails, showing "Speichern..." meanwhile', async () => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  let answer: (value: FakeAnswer) => void = () => {};
  backend(() => new Promise((resolve) => (answer = resolve)));
  const { onUpdate, onClose } = open(textChannel);
  await userEvent.type(screen.getByRole('textbox', { name: 'Kanal-Name' }), 'x');
  await save();
  expect(screen.getByRole('button', { name: 'Speichern...' })).toBeDisabled();

  await act(async () => {
    answer({ status: 400, data: { error: 'Name vergeben' } });
    await new Promise((done) => setTimeout(done, 0));
  });
  expect(screen.getByRole('button', { name: 'Änderungen speichern' })).toBeEnabled();
  expect(screen.getByRole('textbox', { name: 'Kanal-Name' })).toHaveValue('allgemeinx');
  expect(screen.queryByText('Name vergeben')).toBeNull();
  expect(onUpdate).not.toHaveBeenCalled();
  expect(onClose).not.toHaveBeenCalled();
});

it('closes with "✕ ESC", "Abbrechen", the Escape key and a click beside the box, never saving', async () => {
  const requests = backend();
  const { onClose } = open(textChannel);
  const dialog = screen.getByTestId('channel-settings');
  await userEvent.type(screen.getByRole('textbox', { name: 'Kanal-Name' }), 'x');
  fireEvent.click(dialog);
  expect(onClose).not.toHaveBeenCalled();

  fireEvent.click(screen.getByRole('button', { name: '✕ ESC' }));
  fireEvent.click(screen.getByRole('button', { name: 'Abbrechen' }));
  fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });
  fireEvent.click(dialog.parentElement!);
  expect(onClose).toHaveBeenCalledTimes(4);
  expect(patches(requests)).toEqual([]);
});

it.each([
  [textChannel, 'Berechtigungen für # allgemein', '#allgemein → Mods'],
  [voiceChannel, 'Berechtigungen für 🔊 sprache', '#sprache → Mods'],
  [{ ...textChannel, type: 'forum' as const, name: 'ideen' }, 'Berechtigungen für # ideen', '#ideen → Mods'],
])('shows the permissions of %#: "%s"', async (channel, heading, editorHeading) => {
  const requests = backend();
  open(channel);
  await userEvent.click(screen.getByRole('tab', { name: '🔒 Berechtigungen' }));
  expect(screen.getByRole('heading', { level: 2 })).toHaveTextContent(heading);
  expect(await screen.findByRole('heading', { name: editorHeading })).toBeInTheDocument();
  const sendRow = within(screen.getByRole('group', { name: 'Nachrichten senden' }));
  expect(await sendRow.findByRole('button', { pressed: true })).toHaveTextContent('✓');
  expect(requests.map((request) => `${request.method} ${request.url}`)).toEqual([
    `GET /channels/${channel.id}/permissions`,
  ]);
});
