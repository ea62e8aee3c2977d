import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { REJOIN_DELAY_MS } from '../core/gatewayStore';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Bookmark, Server, ServerEmoji } from '../core/records';
import { sessionStore } from '../core/sessionStore';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import { message } from '../core/testing/gatewayHarness';
import { FakeWebSocket } from '../core/testing/fakeWebSocket';
import { MainShell } from './MainShell';
import { resetShellWorld, settleRequests, textChannel } from './testing/shellHarness';

const alpha: Server = { id: 's-1', name: 'Alpha', owner_id: 'u-other' };
const beta: Server = { id: 's-2', name: 'Beta', owner_id: 'u-other' };
const inBeta: Bookmark = {
  id: 'b-1',
  message_id: 'm-5',
  server_id: 's-2',
  channel_id: 'b1',
  channel_name: 'b1',
  username: 'bob',
  avatar: null,
  content: 'Treffen am Freitag',
  msg_created_at: '2026-03-05T10:00:00Z',
};

const party: ServerEmoji = { id: 'e-1', name: 'party', url: '/uploads/emojis/party.png' };
const wave: ServerEmoji = { id: 'e-2', name: 'wave', url: '/uploads/emojis/wave.png' };

let requests: RecordedRequest[];
let restore: () => void;
let bookmarks: Bookmark[];
let pinContent: string;

function answer(request: RecordedRequest): FakeAnswer {
  const path = request.url.split('?')[0];
  if (request.method === 'DELETE') return { status: 200, data: { success: true } };
  switch (path) {
    case '/servers':
      return { status: 200, data: [alpha, beta] };
    case '/servers/s-1/channels':
      return { status: 200, data: { channels: [textChannel('a1', 's-1'), textChannel('a2', 's-1')], categories: [] } };
    case '/servers/s-2/channels':
      return { status: 200, data: { channels: [textChannel('b1', 's-2')], categories: [] } };
    case '/bookmarks':
      return { status: 200, data: bookmarks };
    case '/channels/a1/pins':
      return { status: 200, data: [message('m-3', 'a1', { content: pinContent })] };
    case '/servers/s-1/emojis':
      return { status: 200, data: [wave] };
    case '/servers/s-2/emojis':
      return { status: 200, data: [party] };
    case '/servers/s-1/search':
      return {
        status: 200,
        data: {
          results: [
            {
              id: 'm-8',
              channel_id: 'a2',
              channel_name: 'a2',
              username: 'cleo',
              content: 'Gefunden',
              created_at: '2026-03-05T10:00:00Z',
              attachments: [],
            },
          ],
        },
      };
    default: {
      const around = /^\/channels\/(\w+)\/messages\/around\/([\w-]+)$/.exec(path ?? '');
      if (around) return { status: 200, data: [message('m-1', around[1]), message(around[2]!, around[1])] };
      return { status: 200, data: [] };
    }
  }
}

beforeEach(() => {
  FakeWebSocket.install();
  sessionStore.setState({ token: 'tok-1', user: { id: 'u-me', username: 'alice' } });
  bookmarks = [inBeta];
  pinContent = 'Regeln lesen!';
  ({ requests, restore } = recordRequests(answer));
});

afterEach(async () => {
  await settleRequests();
  restore();
  resetShellWorld();
});

async function renderShell() {
  render(
    <MemoryRouter>
      <MainShell />
    </MemoryRouter>,
  );
  const socket = FakeWebSocket.latest();
  act(() => {
    socket.accept();
    socket.receive({ type: 'auth_success' });
  });
  await screen.findByRole('button', { name: 'Alpha' });
  // The gateway's own re-join after signing in is over before a test counts the joins.
  await act(() => new Promise((resolve) => setTimeout(resolve, REJOIN_DELAY_MS)));
  requests.length = 0;
  return socket;
}

async function openChannelA1(socket: FakeWebSocket) {
  await userEvent.click(screen.getByRole('button', { name: 'Alpha' }));
  await userEvent.click(await within(document.querySelector<HTMLElement>('.sidebar')!).findByText('a1'));
  act(() => socket.receive({ type: 'message_history', channelId: 'a1', messages: [message('m-9', 'a1')] }));
  await screen.findByText('Nachricht m-9');
  requests.length = 0;
}

const seen = () => requests.map((request) => `${request.method} ${request.url}`);
const liveSearch = () => screen.queryByRole('dialog', { name: 'Nachrichtensuche' });
const quickSwitcher = () => screen.queryByRole('dialog', { name: 'Schnellsuche' });
const highlighted = () => document.querySelector('.msg-highlight')?.id;

describe('Ctrl+K', () => {
  it('without a server opens the quick switcher alone', async () => {
    await renderShell();
    fireEvent.keyDown(window, { key: 'k', ctrlKey: true });
    expect(await screen.findByRole('dialog', { name: 'Schnellsuche' })).toBeInTheDocument();
    await settleRequests();
    expect(liveSearch()).toBeNull();
  });

  it('with a server opens the live search in front of the quick switcher; Escape in it closes both', async () => {
    await renderShell();
    await userEvent.click(screen.getByRole('button', { name: 'Alpha' }));
    fireEvent.keyDown(window, { key: 'k', ctrlKey: true });

    const dialog = await screen.findByRole('dialog', { name: 'Nachrichtensuche' });
    const input = within(dialog).getByRole('textbox', { name: 'Nachrichten durchsuchen...' });
    expect(quickSwitcher()).toBeInTheDocument();
    await waitFor(() => expect(input).toHaveFocus());

    await userEvent.type(input, '{Escape}');
    expect(liveSearch()).toBeNull();
    expect(quickSwitcher()).toBeNull();
  });

  it('a live search result opens its channel and closes both; 🔍 opens them as Ctrl+K does', async () => {
    const socket = await renderShell();
    await openChannelA1(socket);
    await userEvent.click(screen.getByTitle('Suche (Ctrl+K)'));
    const dialog = await screen.findByRole('dialog', { name: 'Nachrichtensuche' });
    await userEvent.type(within(dialog).getByRole('textbox', { name: 'Nachrichten durchsuchen...' }), 'Gef');

    await userEvent.click(await within(dialog).findByText('Gefunden', {}, { timeout: 2000 }));

    expect(liveSearch()).toBeNull();
    expect(quickSwitcher()).toBeNull();
    expect(document.querySelector('.chat-header-name')).toHaveTextContent('a2');
    expect(seen().filter((entry) => entry.includes('/around/'))).toEqual([]);
  });
});

describe('the bookmarks panel', () => {
  it('a bookmark in another server opens server and channel, then highlights the message once its history is in', async () => {
    const socket = await renderShell();
    await userEvent.click(screen.getByTitle('Lesezeichen'));
    await userEvent.click(await screen.findByText('Treffen am Freitag'));

    expect(screen.queryByRole('complementary', { name: 'Lesezeichen' })).toBeNull();
    await waitFor(() => expect(document.querySelector('.chat-header-name')).toHaveTextContent('b1'));
    expect(socket.frames()).toContainEqual({ type: 'join_channel', channelId: 'b1' });
    expect(seen()).not.toContain('GET /channels/b1/messages/around/m-5');

    act(() => socket.receive({ type: 'message_history', channelId: 'b1', messages: [message('m-9', 'b1')] }));
    await waitFor(() => expect(highlighted()).toBe('msg-m-5'));
    expect(seen()).toContain('GET /channels/b1/messages/around/m-5');
  });

  it('"Entfernen" deletes by the message id and loads the list again', async () => {
    await renderShell();
    await userEvent.click(screen.getByTitle('Lesezeichen'));
    bookmarks = [];
    await userEvent.click(await screen.findByRole('button', { name: 'Entfernen' }));

    expect(await screen.findByText('Noch keine Lesezeichen')).toBeInTheDocument();
    // The panel asked for the emojis of the bookmark's server when it opened.
    expect(seen()).toEqual(['GET /servers/s-2/emojis', 'DELETE /bookmarks/m-5', 'GET /bookmarks']);
  });

  it("draws the emojis of each bookmark's own server, also of one that is not open", async () => {
    bookmarks = [
      { ...inBeta, content: 'Feier :party: :wave:' },
      { ...inBeta, id: 'b-2', message_id: 'm-6', server_id: 's-1', channel_id: 'a1', content: 'Hallo :wave:' },
    ];
    const socket = await renderShell();
    await openChannelA1(socket);
    await userEvent.click(screen.getByTitle('Lesezeichen'));

    const panel = await screen.findByRole('complementary', { name: 'Lesezeichen' });
    const [inBetaEntry, inAlphaEntry] = [...panel.querySelectorAll<HTMLElement>('.bookmark-content')];
    // Beta has no ":wave:", so it stays as typed there.
    expect(await within(inBetaEntry!).findByRole('img', { name: ':party:' })).toHaveAttribute(
      'src',
      expect.stringContaining('/uploads/emojis/party.png'),
    );
    expect(inBetaEntry).toHaveTextContent('Feier :wave:');
    expect(within(inAlphaEntry!).getByRole('img', { name: ':wave:' })).toBeInTheDocument();
    // Alpha is open: its emojis are the shell's, not asked for again.
    expect(seen()).toEqual(['GET /servers/s-2/emojis']);
  });
});

describe('with an open channel', () => {
  it('📌 loads the pins; a pin is jumped to at once in the open channel and the panel closes', async () => {
    const socket = await renderShell();
    await openChannelA1(socket);
    const joins = socket.frames().filter((frame) => frame.type === 'join_channel').length;

    await userEvent.click(screen.getByTitle('Pins'));
    await userEvent.click(await screen.findByText('Regeln lesen!'));

    await waitFor(() => expect(highlighted()).toBe('msg-m-3'));
    expect(screen.queryByRole('complementary', { name: 'Pins' })).toBeNull();
    expect(seen()).toEqual(['GET /channels/a1/pins', 'GET /channels/a1/messages/around/m-3']);
    expect(socket.frames().filter((frame) => frame.type === 'join_channel')).toHaveLength(joins);
  });

  it("📌 draws the open server's emojis in the pins", async () => {
    pinContent = 'Willkommen :wave: :party:';
    const socket = await renderShell();
    await openChannelA1(socket);
    await userEvent.click(screen.getByTitle('Pins'));

    const pin = await screen.findByRole('button', { name: /Willkommen/ });
    expect(within(pin).getByRole('img', { name: ':wave:' })).toHaveAttribute(
      'src',
      expect.stringContaining('/uploads/emojis/wave.png'),
    );
    expect(pin).toHaveTextContent('Willkommen :party:');
  });

  it('🔎 searches the server; a result in another channel opens it and jumps there once its history is in', async () => {
    const socket = await renderShell();
    await openChannelA1(socket);
    await userEvent.click(screen.getByTitle('Nachrichten durchsuchen'));
    const dialog = await screen.findByRole('dialog', { name: 'Nachrichten durchsuchen' });
    await userEvent.type(
      within(dialog).getByRole('textbox', { name: 'Nachrichten durchsuchen...' }),
      'Gefunden{Enter}',
    );
    await userEvent.click(await within(dialog).findByText('Gefunden'));

    expect(screen.queryByRole('dialog', { name: 'Nachrichten durchsuchen' })).toBeNull();
    expect(document.querySelector('.chat-header-name')).toHaveTextContent('a2');
    act(() => socket.receive({ type: 'message_history', channelId: 'a2', messages: [] }));
    await waitFor(() => expect(highlighted()).toBe('msg-m-8'));
    expect(seen()).toEqual(['GET /servers/s-1/search?q=Gefunden', 'GET /channels/a2/messages/around/m-8']);
  });

  it('Escape closes the pins panel and the message search', async () => {
    const socket = await renderShell();
    await openChannelA1(socket);
    await userEvent.click(screen.getByTitle('Pins'));
    await userEvent.click(screen.getByTitle('Nachrichten durchsuchen'));
    await screen.findByRole('dialog', { name: 'Nachrichten durchsuchen' });
    expect(screen.getByRole('complementary', { name: 'Pins' })).toBeInTheDocument();

    fireEvent.keyDown(window, { key: 'Escape' });

    expect(screen.queryByRole('dialog', { name: 'Nachrichten durchsuchen' })).toBeNull();
    expect(screen.queryByRole('complementary', { name: 'Pins' })).toBeNull();
  });
});
