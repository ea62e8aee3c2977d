import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Channel, Server } from '../core/records';
import { sessionStore } from '../core/sessionStore';
import { recordRequests, type RecordedRequest } from '../core/testing/fakeBackend';
import { FakeWebSocket } from '../core/testing/fakeWebSocket';
import { message } from '../core/testing/gatewayHarness';
import { authenticatedShell, resetShellWorld } from '../shell/testing/shellHarness';

const me = { id: 'u-me', username: 'alice' };
const server: Server = { id: 's-a', name: 'Alpha', owner_id: me.id };
const channel: Channel = { id: 'a1', server_id: 's-a', name: 'a1', type: 'text', position: 0 };

let requests: RecordedRequest[];
let restore: () => void;

beforeEach(() => {
  FakeWebSocket.install();
  sessionStore.setState({ token: 'tok-1', user: me });
  ({ requests, restore } = recordRequests((request) =>
    request.url === '/upload/attachment'
      ? { status: 200, data: { url: '/uploads/f.png', filename: 'f.png', mimetype: 'image/png', size: 3 } }
      : { status: 200, data: {} },
  ));
});

afterEach(() => {
  restore();
  resetShellWorld();
});

function openShell() {
  const { store, chat, socket } = authenticatedShell({ selectedServer: server, channels: [channel] });
  store.getState().selectChannel(channel);
  socket.sent.length = 0;
  return { store, chat, socket };
}

describe('composer in the chat', () => {
  it('every text change sends a typing frame', () => {
    const { chat, socket } = openShell();
    chat.getState().setComposerText('H');
    chat.getState().setComposerText('Ha');
    expect(chat.getState().composerText).toBe('Ha');
    expect(socket.frames()).toEqual([{ type: 'typing' }, { type: 'typing' }]);
  });

  it('sending in a channel sends the frame, clears text, reply target and divider, and follows the bottom', async () => {
    const { chat, socket } = openShell();
    chat.setState({
      composerText: 'Hallo',
      replyTo: message('m-3', 'a1'),
      dividerAnchor: { key: 'a1', count: 2 },
      stickToBottom: false,
    });

    await chat.getState().send();

    expect(socket.frames()).toEqual([{ type: 'send_message', content: 'Hallo', replyTo: 'm-3', attachment: null }]);
    expect(chat.getState()).toMatchObject({
      composerText: '',
      replyTo: null,
      dividerAnchor: null,
      stickToBottom: true,
    });
  });

  it('an attachment-only message in a conversation is uploaded and sent as " " with its spoiler flag', async () => {
    const { store, chat, socket } = openShell();
    store.getState().selectDm({ id: 'u-bob', username: 'bob' });
    socket.sent.length = 0;
    const file = new File(['abc'], 'f.png', { type: 'image/png' });
    chat.setState({ pendingAttachment: { file, isSpoiler: true } });

    await chat.getState().send();

    expect(requests.map((request) => `${request.method} ${request.url}`)).toEqual(['POST /upload/attachment']);
    expect(socket.frames()).toEqual([
      {
        type: 'send_dm',
        content: ' ',
        replyTo: null,
        attachment: { url: '/uploads/f.png', filename: 'f.png', mimetype: 'image/png', size: 3, isSpoiler: true },
      },
    ]);
    expect(chat.getState()).toMatchObject({ pendingAttachment: null, uploading: false });
  });

  it('"/slowmode" sets the slowmode of the open channel in the shell lists', async () => {
    const { store, chat } = openShell();
    chat.setState({ composerText: '/slowmode 15' });
    await chat.getState().send();
    expect(requests.map((request) => `${request.method} ${request.url}`)).toEqual(['PATCH /servers/s-a/channels/a1']);
    expect(store.getState().channels[0]?.slowmode_seconds).toBe(15);
    expect(store.getState().selectedChannel?.slowmode_seconds).toBe(15);
  });

  it.each([
    ['a sticker', '[sticker:st-1:winken]'],
    ['a GIF', 'https://gifs.example.org/media/katze.gif'],
  ])('%s is sent at once into the channel, answering the reply target, which stays set', (_name, content) => {
    const { chat, socket } = openShell();
    chat.setState({ composerText: 'Entwurf', replyTo: message('m-3', 'a1') });

    chat.getState().sendPicked(content);

    expect(socket.frames()).toEqual([{ type: 'send_message', content, replyTo: 'm-3', attachment: null }]);
    expect(chat.getState().replyTo?.id).toBe('m-3');
    expect(chat.getState().composerText).toBe('Entwurf');
  });

  it('a sticker or GIF chosen in a direct conversation sends nothing', () => {
    const { store, chat, socket } = openShell();
    store.getState().selectDm({ id: 'u-bob', username: 'bob' });
    socket.sent.length = 0;

    chat.getState().sendPicked('[sticker:st-1:winken]');

    expect(socket.frames()).toEqual([]);
  });
});
