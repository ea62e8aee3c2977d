import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { config } from '../core/config';
import { gatewayStore } from '../core/gatewayStore';
import type { Channel, Server } from '../core/records';
import { sessionStore } from '../core/sessionStore';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import { FakeWebSocket } from '../core/testing/fakeWebSocket';
import { message } from '../core/testing/gatewayHarness';
import { DialogHost } from '../shell/dialogs';
import { authenticatedShell, resetShellWorld, textChannel } from '../shell/testing/shellHarness';
import { ToastHost } from '../shell/toasts';
import type { ChatStore } from './chatStore';
import { forwardText, HIGHLIGHT_MS, POLL_NOT_CONNECTED_TEXT } from './messageOperations';

const me = { id: 'u-me', username: 'alice' };
const serverA: Server = { id: 's-a', name: 'Alpha', owner_id: 'u-me' };
const serverB: Server = { id: 's-b', name: 'Beta', owner_id: 'u-other' };

let requests: RecordedRequest[];
let restore: () => void;
let answer: (request: RecordedRequest) => FakeAnswer;

beforeEach(() => {
  FakeWebSocket.install();
  sessionStore.setState({ token: 'tok-1', user: me });
  answer = () => ({ status: 200, data: [] });
  ({ requests, restore } = recordRequests((request) => answer(request)));
});

afterEach(() => {
  restore();
  vi.useRealTimers();
  resetShellWorld();
});

const seen = () => requests.map((request) => `${request.method} ${request.url}`);

/** A shell and its chat with an authenticated gateway and the given channel of server A open. */
function openShell(channel: Channel | null = textChannel('a1')) {
  const { store, chat, socket } = authenticatedShell({
    servers: [serverA, serverB],
    selectedServer: serverA,
    channels: [textChannel('a1'), textChannel('a2')],
  });
  if (channel) store.getState().selectChannel(channel);
  requests.length = 0;
  socket.sent.length = 0;
  return { store, chat, socket };
}

describe('jump to a message', () => {
  it('in the open channel loads around it, highlights it for 2500 ms and stops following the bottom', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const around = [message('m-1', 'a1'), message('m-2', 'a1'), message('m-1', 'a1')];
    answer = (request) =>
      request.url === '/channels/a1/messages/around/m-2' ? { status: 200, data: around } : { status: 404, data: {} };
    const { chat } = openShell();

    await chat.getState().jumpToMessage(null, 'a1', 'm-2');

    expect(gatewayStore.getState().messages.map((entry) => entry.id)).toEqual(['m-1', 'm-2']);
    expect(chat.getState()).toMatchObject({ highlightedMessage: 'm-2', stickToBottom: false });
    vi.advanceTimersByTime(HIGHLIGHT_MS - 1);
    expect(chat.getState().highlightedMessage).toBe('m-2');
    vi.advanceTimersByTime(1);
    expect(chat.getState().highlightedMessage).toBeNull();
  });

  it('a failed load leaves the list as it was and highlights nothing', async () => {
    answer = () => ({ status: 500, data: { error: 'weg' } });
    const { chat, socket } = openShell();
    socket.receive({ type: 'message_history', messages: [message('m-9', 'a1')] });

    await chat.getState().jumpToMessage(null, 'a1', 'm-2');

    expect(gatewayStore.getState().messages.map((entry) => entry.id)).toEqual(['m-9']);
    expect(chat.getState().highlightedMessage).toBeNull();
  });

  it('on another server opens server and channel first and jumps once the history has arrived', async () => {
    answer = (request) => {
      if (request.url === '/servers/s-b/channels')
        return { status: 200, data: { channels: [textChannel('b1', 's-b')] } };
      if (request.url === '/channels/b1/messages/around/m-5')
        return { status: 200, data: [message('m-4', 'b1'), message('m-5', 'b1')] };
      return { status: 200, data: [] };
    };
    const { store, chat, socket } = openShell();
    const stop = listenToHistory(chat);

    await chat.getState().jumpToMessage('s-b', 'b1', 'm-5');

    expect(chat.getState().pendingJump).toBe('m-5');
    expect(store.getState().selectedServer).toEqual(serverB);
    expect(store.getState().selectedChannel?.id).toBe('b1');
    expect(socket.frames()).toContainEqual({ type: 'join_channel', channelId: 'b1' });
    expect(seen()).not.toContain('GET /channels/b1/messages/around/m-5');

    socket.receive({ type: 'message_history', messages: [message('m-9', 'b1')] });
    await vi.waitFor(() => expect(chat.getState().highlightedMessage).toBe('m-5'));
    expect(chat.getState().pendingJump).toBeNull();
    expect(gatewayStore.getState().messages.map((entry) => entry.id)).toEqual(['m-4', 'm-5']);
    stop();
  });

  it('keeps the message in view when a fresh history arrives while it is highlighted', async () => {
    const around = [message('m-1', 'a1'), message('m-2', 'a1')];
    answer = (request) =>
      request.url === '/channels/a1/messages/around/m-1' ? { status: 200, data: around } : { status: 404, data: {} };
    const { chat, socket } = openShell();
    const stop = listenToHistory(chat);
    await chat.getState().jumpToMessage(null, 'a1', 'm-1');

    // The newest messages only, without the one shown: the around answer is loaded again.
    socket.receive({ type: 'message_history', messages: [message('m-8', 'a1'), message('m-9', 'a1')] });
    await vi.waitFor(() => expect(gatewayStore.getState().messages.map((entry) => entry.id)).toEqual(['m-1', 'm-2']));
    expect(chat.getState().highlightedMessage).toBe('m-1');

    // A history that holds it changes nothing more.
    const loads = seen().length;
    socket.receive({ type: 'message_history', messages: [message('m-1', 'a1'), message('m-9', 'a1')] });
    expect(seen().length).toBe(loads);
    stop();
  });

  it.each([
    ['an unknown server', 's-x', 'b1'],
    ['an unknown channel of the open server', null, 'a-x'],
  ])('to %s does nothing', async (_name, serverId, channelId) => {
    const { store, chat } = openShell();
    await chat.getState().jumpToMessage(serverId, channelId, 'm-1');
    expect(chat.getState().pendingJump).toBeNull();
    expect(store.getState().selectedServer).toEqual(serverA);
    expect(store.getState().selectedChannel?.id).toBe('a1');
  });

  it('closes the pins panel and the bookmarks panel first, also when the target is unknown', async () => {
    const { store, chat } = openShell();
    store.setState({ pinsOpen: true, bookmarksOpen: true });
    await chat.getState().jumpToMessage('s-x', 'b1', 'm-1');
    expect(store.getState()).toMatchObject({ pinsOpen: false, bookmarksOpen: false });
  });

  it('to another channel of the open server opens it and waits for its history', async () => {
    const { store, chat } = openShell();
    await chat.getState().jumpToMessage('s-a', 'a2', 'm-1');
    expect(store.getState().selectedChannel?.id).toBe('a2');
    expect(chat.getState().pendingJump).toBe('m-1');
    expect(seen()).toEqual([]);
  });
});

describe('the answered message of a reply', () => {
  it('in a channel is jumped to', async () => {
    answer = (request) =>
      request.url === '/channels/a1/messages/around/m-0'
        ? { status: 200, data: [message('m-0', 'a1')] }
        : { status: 404, data: {} };
    const { chat } = openShell();
    await chat.getState().jumpToReply('m-0');
    expect(chat.getState().highlightedMessage).toBe('m-0');
  });

  it.each([
    ['loaded', 'd-1', 'd-1'],
    ['not loaded', 'd-9', null],
  ])('in a conversation is highlighted when %s, without a request', async (_name, answered, highlighted) => {
    const { store, chat, socket } = openShell(null);
    store.getState().selectDm({ id: 'u-bob', username: 'bob' });
    socket.receive({
      type: 'dm_history',
      messages: [{ id: 'd-1', sender_id: 'u-bob', receiver_id: me.id, username: 'bob', content: 'a', created_at: '' }],
    });
    await chat.getState().jumpToReply(answered);
    expect(chat.getState().highlightedMessage).toBe(highlighted);
    expect(seen()).toEqual([]);
  });
});

function listenToHistory(chat: ChatStore) {
  const handler = (event: Event) =>
    chat.getState().onGatewayEvent('message_history', (event as CustomEvent<{ channelId: string | null }>).detail);
  window.addEventListener('message_history', handler);
  return () => window.removeEventListener('message_history', handler);
}

describe('requests of the list', () => {
  const held = message('m-1', 'a1', { username: 'bob' });

  it.each([
    [
      'a reaction, URL-encoded',
      (s: Store) => s.toggleReaction(held, ':party cat:'),
      'POST /channels/a1/messages/m-1/reactions/%3Aparty%20cat%3A',
    ],
    ['a vote', (s: Store) => s.vote(held, 'p-1', 'o-2'), 'POST /channels/a1/messages/m-1/polls/p-1/options/o-2/vote'],
    ['the end of a poll', (s: Store) => s.closePoll(held, 'p-1'), 'POST /channels/a1/messages/m-1/polls/p-1/close'],
    ['a pin', (s: Store) => s.setPinned(held, true), 'POST /channels/a1/pins/m-1'],
    ['an unpin', (s: Store) => s.setPinned(held, false), 'DELETE /channels/a1/pins/m-1'],
  ])('%s goes to the open channel and is ignored in a conversation', async (_name, act, request) => {
    const { store, chat } = openShell();
    await act(chat.getState());
    expect(seen()).toEqual([request]);

    requests.length = 0;
    store.getState().selectDm({ id: 'u-bob', username: 'bob' });
    await act(chat.getState());
    expect(seen()).toEqual([]);
  });

  it('failures of these requests are silent', async () => {
    answer = () => ({ status: 500, data: { error: 'kaputt' } });
    const { chat } = openShell();
    await expect(chat.getState().toggleReaction(held, '👍')).resolves.toBeUndefined();
  });

  it('a bookmark is stored and the bookmark list reloaded', async () => {
    const bookmarks = [{ id: 'b-1', message_id: 'm-1' }];
    answer = (request) => (request.method === 'GET' ? { status: 200, data: bookmarks } : { status: 200, data: {} });
    const { store, chat } = openShell();
    await chat.getState().bookmarkMessage(held);
    expect(seen()).toEqual(['POST /bookmarks', 'GET /bookmarks']);
    expect(requests[0]?.json).toEqual({ messageId: 'm-1' });
    expect(store.getState().bookmarks).toEqual(bookmarks);
  });

  it('the link names origin, server, channel and message', () => {
    const { chat } = openShell();
    expect(chat.getState().messageLink(held)).toBe(`${window.location.origin}/channels/s-a/a1/m-1`);
  });
});

type Store = ReturnType<ChatStore['getState']>;

describe('dialogs of the list', () => {
  const held = message('m-1', 'a1', { username: 'bob' });

  it('a report asks for the reason, sends it and confirms', async () => {
    render(createElement('div', null, createElement(DialogHost), createElement(ToastHost)));
    const { chat } = openShell();
    const done = chat.getState().reportMessage(held);

    expect(await screen.findByText('Grund für die Meldung:')).toBeInTheDocument();
    expect(screen.getByText('Nachricht melden')).toBeInTheDocument();
    await userEvent.type(screen.getByPlaceholderText('Grund eingeben...'), 'Spam{Enter}');
    await act(() => done);

    expect(seen()).toEqual(['POST /messages/m-1/report']);
    expect(requests[0]?.json).toEqual({ reason: 'Spam' });
    expect(await screen.findByText('Nachricht wurde gemeldet')).toBeInTheDocument();
  });

  it.each([
    ['a blank reason', '   {Enter}'],
    ['cancelling', '{Escape}'],
  ])('%s sends no report', async (_name, keys) => {
    render(createElement(DialogHost));
    const { chat } = openShell();
    const done = chat.getState().reportMessage(held);
    await screen.findByText('Grund für die Meldung:');
    await userEvent.keyboard(keys);
    await act(() => done);
    expect(seen()).toEqual([]);
  });

  it('deleting asks once and sends the frame only on confirmation', async () => {
    render(createElement(DialogHost));
    const { chat, socket } = openShell();

    let done = chat.getState().deleteMessage(held);
    await userEvent.click(await screen.findByRole('button', { name: 'Abbrechen' }));
    await act(() => done);
    expect(socket.frames()).toEqual([]);

    done = chat.getState().deleteMessage(held);
    expect(await screen.findByText('Nachricht löschen?')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Löschen' }));
    await act(() => done);
    expect(socket.frames()).toEqual([{ type: 'delete_message', messageId: 'm-1' }]);
  });
});

describe('composer-side operations', () => {
  it.each([
    ['a trimmed text is sent', '  neu  ', [{ type: 'edit_message', messageId: 'm-1', content: 'neu' }]],
    ['a blank text sends nothing', '   ', []],
  ])('saving an edit: %s, and the edit mode ends either way', (_name, typed, frames) => {
    const { chat, socket } = openShell();
    chat.getState().startEdit(message('m-1', 'a1', { content: 'alt' }));
    expect(chat.getState().editing).toEqual({ id: 'm-1', text: 'alt' });
    chat.setState({ editing: { id: 'm-1', text: typed } });
    chat.getState().saveEdit();
    expect(socket.frames()).toEqual(frames);
    expect(chat.getState().editing).toBeNull();
  });

  it('a poll goes to the open channel with the reply target, which is then cleared', () => {
    const { chat, socket } = openShell();
    chat.getState().startReply(message('m-3', 'a1'));
    chat.getState().createPoll({
      question: 'Pizza?',
      options: ['Ja', 'Nein'],
      allowMultiple: true,
      anonymous: false,
      durationHours: 24,
    });
    expect(socket.frames()).toEqual([
      {
        type: 'create_poll',
        question: 'Pizza?',
        options: ['Ja', 'Nein'],
        allowMultiple: true,
        anonymous: false,
        durationHours: 24,
        replyTo: 'm-3',
      },
    ]);
    expect(chat.getState().replyTo).toBeNull();
  });

  it('without a connection a poll sends nothing, says so and keeps the reply target', async () => {
    render(createElement(ToastHost));
    const { chat, socket } = openShell();
    chat.getState().startReply(message('m-3', 'a1'));
    gatewayStore.setState({ connection: 'closed' });
    socket.sent.length = 0;
    const sent = chat
      .getState()
      .createPoll({ question: 'Q', options: ['a', 'b'], allowMultiple: false, anonymous: false, durationHours: null });
    expect(sent).toBe(false);
    expect(socket.frames()).toEqual([]);
    expect(chat.getState().replyTo?.id).toBe('m-3');
    expect(await screen.findByText(POLL_NOT_CONNECTED_TEXT)).toBeInTheDocument();
  });

  it('in a conversation a poll sends nothing', () => {
    const { store, chat, socket } = openShell(null);
    store.getState().selectDm({ id: 'u-bob', username: 'bob' });
    socket.sent.length = 0;
    chat
      .getState()
      .createPoll({ question: 'Q', options: ['a', 'b'], allowMultiple: false, anonymous: false, durationHours: null });
    expect(socket.frames()).toEqual([]);
  });

  it('opening another channel clears the reply target and follows the bottom again', () => {
    const { store, chat } = openShell();
    chat.setState({ replyTo: message('m-3', 'a1'), stickToBottom: false });
    store.getState().selectChannel(textChannel('a2'));
    expect(chat.getState()).toMatchObject({ replyTo: null, stickToBottom: true });
  });

  it('forwarding opens the conversation, fills the composer and focuses it after 50 ms', () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const { store, chat } = openShell();
    const forwarded = message('m-1', 'a1', {
      username: 'bob',
      content: 'Hallo',
      attachments: [{ url: '/uploads/x.png', filename: 'x.png', mimetype: 'image/png', size: 10 }],
    });
    chat.setState({ forwardMessage: forwarded });

    chat.getState().forwardTo({ kind: 'dm', partner: { id: 'u-carl', username: 'carl' } });

    expect(store.getState().sidebarMode).toBe('dms');
    expect(chat.getState()).toMatchObject({ forwardMessage: null, composerFocusRequest: 0 });
    expect(store.getState().selectedDm?.id).toBe('u-carl');
    expect(chat.getState().composerText).toBe(
      `↪️ Weitergeleitet von **@bob**:\nHallo\n${config.apiBaseUrl}/uploads/x.png`,
    );
    vi.advanceTimersByTime(50);
    expect(chat.getState().composerFocusRequest).toBe(1);
  });

  it('the forward text of a message without attachments ends with its content', () => {
    expect(forwardText(message('m-1', 'a1', { username: 'bob', content: 'x' }))).toBe(
      '↪️ Weitergeleitet von **@bob**:\nx',
    );
  });
});

describe('messages before the held ones after too long an absence', () => {
  const numbered = (from: number, to: number) =>
    Array.from({ length: to - from + 1 }, (_, i) => message(`m-${from + i}`, 'a1'));
  const heldIds = () => gatewayStore.getState().messages.map((entry) => entry.id);

  it('are loaded a reach at a time before the oldest held, each once, until fewer come', async () => {
    const { chat, socket } = openShell();
    socket.receive({ type: 'message_history', olderMissed: true, messages: numbered(200, 201) });
    answer = (request) => {
      // The backend answers up to 50 before the message, the message and up to 50 after it.
      if (request.url === '/channels/a1/messages/around/m-200')
        return { status: 200, data: [...numbered(150, 199), ...numbered(200, 201)] };
      if (request.url === '/channels/a1/messages/around/m-150')
        return { status: 200, data: [...numbered(140, 149), ...numbered(150, 160)] };
      return { status: 404, data: {} };
    };

    await chat.getState().loadOlder();
    expect(heldIds()).toEqual(numbered(150, 201).map((entry) => entry.id));
    expect(gatewayStore.getState().olderMissed).toBe(true);

    await chat.getState().loadOlder();
    expect(heldIds()).toEqual(numbered(140, 201).map((entry) => entry.id));
    expect(gatewayStore.getState().olderMissed).toBe(false);

    requests.length = 0;
    await chat.getState().loadOlder();
    expect(seen()).toEqual([]);
  });

  it('are not asked for when nothing was missed, and a failed load keeps what is held', async () => {
    const { chat, socket } = openShell();
    socket.receive({ type: 'message_history', messages: numbered(1, 2) });
    await chat.getState().loadOlder();
    expect(seen()).toEqual([]);

    socket.receive({ type: 'message_history', olderMissed: true, messages: numbered(5, 6) });
    answer = () => ({ status: 500, data: { error: 'Fehler' } });
    await chat.getState().loadOlder();
    expect(seen()).toEqual(['GET /channels/a1/messages/around/m-5']);
    expect(heldIds()).toEqual(['m-5', 'm-6']);
    expect(gatewayStore.getState().olderMissed).toBe(true);
  });
});
