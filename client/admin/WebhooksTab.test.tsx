import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import { DialogHost } from '../shell/dialogs';
import { ToastHost } from '../shell/toasts';
import type { Webhook } from './integrationRequests';
import { webhookAddress } from './webhookAddress';
import { ADDRESS_SHOWN_ONCE, COPIED_FLAG_MS, RENEW_WEBHOOK_QUESTION, WebhooksTab } from './WebhooksTab';
import { serverChannel } from './testing/serverSettingsHarness';

const channels = [
  serverChannel('c-voice', 'Sprechzimmer', 'voice'),
  serverChannel('c-1', 'allgemein', 'text'),
  serverChannel('c-forum', 'fragen', 'forum'),
  serverChannel('c-2', 'bots', 'text'),
];
const deploy: Webhook = {
  id: 'w-1',
  name: 'Deploy',
  token: 'geheim/1',
  channel_id: 'c-1',
  created_at: '2026-02-01T12:00:00Z',
};

let requests: RecordedRequest[];
let restore = () => {};
/** Answers that replace the normal ones, by "METHOD path". */
let overrides: Map<string, FakeAnswer | Promise<FakeAnswer>>;

beforeEach(() => {
  overrides = new Map();
  const recorded = recordRequests((request) => {
    const override = overrides.get(`${request.method} ${request.url}`);
    if (override) return override;
    if (request.url === '/servers/s-1/channels') return { status: 200, data: { channels, categories: [] } };
    if (request.url === '/channels/c-1/webhooks' && request.method === 'GET') return { status: 200, data: [deploy] };
    if (request.method === 'POST') {
      const { name } = request.json as { name: string };
      return { status: 200, data: { ...deploy, id: 'w-new', name, token: 't', channel_id: 'c-2' } };
    }
    return { status: 200, data: request.method === 'GET' ? [] : { success: true } };
  });
  requests = recorded.requests;
  restore = recorded.restore;
});
afterEach(() => {
  vi.useRealTimers();
  restore();
});

const sent = () => requests.map((request) => `${request.method} ${request.url}`);

async function openTab() {
  const user = userEvent.setup();
  render(
    <>
      <WebhooksTab serverId="s-1" />
      <DialogHost />
      <ToastHost />
    </>,
  );
  await screen.findByTestId('webhook-w-1');
  return user;
}

it("offers the text channels only, shows the first one's webhooks and loads another's on a change", async () => {
  const user = await openTab();
  expect(screen.getByRole('heading', { name: 'Webhooks' })).toBeInTheDocument();
  const choice = screen.getByRole('combobox', { name: 'Kanal' });
  expect(
    within(choice)
      .getAllByRole('option')
      .map((option) => option.textContent),
  ).toEqual(['#allgemein', '#bots']);
  expect(choice).toHaveValue('c-1');

  const entry = screen.getByTestId('webhook-w-1');
  expect(entry).toHaveTextContent('🔗 Deploy');
  expect(within(entry).getByRole('textbox', { name: 'Adresse von Deploy' })).toHaveValue(
    `${window.location.origin}/api/webhooks/w-1/geheim%2F1`,
  );
  expect(entry).toHaveTextContent(
    `Kanal: #allgemein · Erstellt: ${new Date(deploy.created_at).toLocaleDateString('de-DE')}`,
  );

  await user.selectOptions(choice, 'c-2');
  expect(await screen.findByText('Keine Webhooks für diesen Kanal')).toBeInTheDocument();
  expect(sent()).toEqual(['GET /servers/s-1/channels', 'GET /channels/c-1/webhooks', 'GET /channels/c-2/webhooks']);
});

it('creates a webhook in the chosen channel, shows "..." meanwhile, appends it and empties the name', async () => {
  let answer: (result: FakeAnswer) => void = () => {};
  overrides.set('POST /channels/c-2/webhooks', new Promise((resolve) => (answer = resolve)));
  const user = await openTab();
  await user.selectOptions(screen.getByRole('combobox', { name: 'Kanal' }), 'c-2');
  await user.type(screen.getByPlaceholderText('Webhook-Name'), 'GitHub Bot');
  await user.click(screen.getByRole('button', { name: '+ Erstellen' }));
  expect(screen.getByRole('button', { name: '...' })).toBeDisabled();

  const request = requests.at(-1);
  expect([request?.method, request?.url, request?.json]).toEqual([
    'POST',
    '/channels/c-2/webhooks',
    { name: 'GitHub Bot' },
  ]);
  answer({ status: 200, data: { ...deploy, id: 'w-9', name: 'GitHub Bot', channel_id: 'c-2' } });
  expect(await screen.findByTestId('webhook-w-9')).toHaveTextContent('🔗 GitHub BotLöschen');
  expect(screen.getByTestId('webhook-w-9')).toHaveTextContent('Kanal: #bots');
  expect(screen.getByPlaceholderText('Webhook-Name')).toHaveValue('');
  expect(screen.getByRole('button', { name: '+ Erstellen' })).toBeEnabled();
});

it.each([
  ['an empty name', ''],
  ['a blank name', '   '],
])('sends nothing for %s', async (_case, typed) => {
  const user = await openTab();
  if (typed) await user.type(screen.getByPlaceholderText('Webhook-Name'), typed);
  await user.click(screen.getByRole('button', { name: '+ Erstellen' }));
  expect(sent()).toEqual(['GET /servers/s-1/channels', 'GET /channels/c-1/webhooks']);
});

it('a refused creation keeps the name and says nothing', async () => {
  overrides.set('POST /channels/c-1/webhooks', { status: 400, data: { error: 'Zu viele Webhooks' } });
  const user = await openTab();
  await user.type(screen.getByPlaceholderText('Webhook-Name'), 'Noch einer');
  await user.click(screen.getByRole('button', { name: '+ Erstellen' }));
  expect(await screen.findByRole('button', { name: '+ Erstellen' })).toBeEnabled();
  expect(screen.getByPlaceholderText('Webhook-Name')).toHaveValue('Noch einer');
  expect(screen.getAllByRole('listitem')).toHaveLength(1);
  expect(screen.queryByRole('status')).toBeNull();
});

it('deletes without asking and removes the webhook once the backend agrees', async () => {
  overrides.set('DELETE /webhooks/w-1', { status: 403 });
  const user = await openTab();
  await user.click(screen.getByRole('button', { name: 'Löschen' }));
  await waitFor(() => expect(sent()).toContain('DELETE /webhooks/w-1'));
  expect(screen.queryByRole('dialog')).toBeNull();
  expect(screen.getByTestId('webhook-w-1')).toBeInTheDocument();

  overrides.delete('DELETE /webhooks/w-1');
  await user.click(screen.getByRole('button', { name: 'Löschen' }));
  expect(await screen.findByText('Keine Webhooks für diesen Kanal')).toBeInTheDocument();
  expect(screen.queryByRole('dialog')).toBeNull();
});

it('selects the address on a click and copies it, reading "✓ Kopiert" for two seconds', async () => {
  const user = await openTab();
  const field = screen.getByRole<HTMLInputElement>('textbox', { name: 'Adresse von Deploy' });
  await user.click(field);
  expect([field.selectionStart, field.selectionEnd]).toEqual([0, field.value.length]);

  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  await act(async () => {
    fireEvent.click(screen.getByRole('button', { name: '📋 URL kopieren' }));
    await Promise.resolve();
  });
  expect(screen.getByRole('button', { name: '✓ Kopiert' })).toBeInTheDocument();
  act(() => {
    vi.advanceTimersByTime(COPIED_FLAG_MS - 1);
  });
  expect(screen.getByRole('button', { name: '✓ Kopiert' })).toBeInTheDocument();
  act(() => {
    vi.advanceTimersByTime(1);
  });
  expect(screen.getByRole('button', { name: '📋 URL kopieren' })).toBeInTheDocument();
  vi.useRealTimers();
  expect(await navigator.clipboard.readText()).toBe(field.value);
});

it.each([
  ['an absolute API base URL', 'https://chat.example.org/api', 'https://chat.example.org/api/webhooks/w-1/geheim%2F1'],
  [
    'one with a trailing slash',
    'https://chat.example.org/api/',
    'https://chat.example.org/api/webhooks/w-1/geheim%2F1',
  ],
  ['a path of this origin', '/kestrun/api', `${window.location.origin}/kestrun/api/webhooks/w-1/geheim%2F1`],
])('the address behind %s is absolute', (_case, apiBaseUrl, address) => {
  expect(webhookAddress(deploy, apiBaseUrl)).toBe(address);
});

it('shows a listed webhook without its secret address and says how to get a new one', async () => {
  overrides.set('GET /channels/c-1/webhooks', { status: 200, data: [{ ...deploy, token: null, url: null }] });
  await openTab();
  const entry = screen.getByTestId('webhook-w-1');
  expect(entry).toHaveTextContent(ADDRESS_SHOWN_ONCE);
  expect(within(entry).queryByRole('textbox')).toBeNull();
  expect(within(entry).queryByRole('button', { name: '📋 URL kopieren' })).toBeNull();
});

it("prefers the address the server names, which begins with the server's public address", async () => {
  const url = 'https://chat.example.org/api/webhooks/w-1/geheim';
  overrides.set('GET /channels/c-1/webhooks', { status: 200, data: [{ ...deploy, url }] });
  await openTab();
  expect(screen.getByRole('textbox', { name: 'Adresse von Deploy' })).toHaveValue(url);
});

it('renews a listed address after a question and shows the new one; a refusal says why and keeps the old', async () => {
  overrides.set('GET /channels/c-1/webhooks', { status: 200, data: [{ ...deploy, token: null, url: null }] });
  overrides.set('POST /webhooks/w-1/renew', { status: 403, data: { error: 'Dafür fehlt dir die Berechtigung.' } });
  const user = await openTab();
  const entry = screen.getByTestId('webhook-w-1');
  expect(entry).toHaveTextContent(ADDRESS_SHOWN_ONCE);

  await user.click(within(entry).getByRole('button', { name: '🔄 Adresse erneuern' }));
  const question = await screen.findByRole('dialog', { name: 'Adresse von Deploy erneuern?' });
  expect(question).toHaveTextContent(RENEW_WEBHOOK_QUESTION);
  await user.click(within(question).getByRole('button', { name: 'Abbrechen' }));
  expect(sent()).not.toContain('POST /webhooks/w-1/renew');

  await user.click(within(entry).getByRole('button', { name: '🔄 Adresse erneuern' }));
  await user.click(within(await screen.findByRole('dialog')).getByRole('button', { name: 'Erneuern' }));
  expect(await screen.findByText('Dafür fehlt dir die Berechtigung.')).toBeInTheDocument();
  expect(entry).toHaveTextContent(ADDRESS_SHOWN_ONCE);

  const url = 'https://chat.example.org/api/webhooks/w-1/neu';
  overrides.set('POST /webhooks/w-1/renew', { status: 200, data: { ...deploy, token: 'neu', url } });
  await user.click(within(entry).getByRole('button', { name: '🔄 Adresse erneuern' }));
  await user.click(within(await screen.findByRole('dialog')).getByRole('button', { name: 'Erneuern' }));
  expect(await within(entry).findByRole('textbox', { name: 'Adresse von Deploy' })).toHaveValue(url);
  expect(sent().filter((request) => request === 'POST /webhooks/w-1/renew')).toHaveLength(2);
  expect(screen.getAllByRole('listitem')).toHaveLength(1);
});
