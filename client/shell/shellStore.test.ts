import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { gatewayStore } from '../core/gatewayStore';
import type { ForumPost, Server } from '../core/records';
import { sessionStore } from '../core/sessionStore';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import { FakeWebSocket } from '../core/testing/fakeWebSocket';
import { startUnreadTracking, unreadStore } from '../core/unreadStore';
import { DialogHost } from './dialogs';
import { createShellStore } from './shellStore';
import { ToastHost } from './toasts';
import { resetShellWorld, settleRequests, shellWithChat, textChannel } from './testing/shellHarness';

const me = { id: 'u-me', username: 'alice' };
const serverA: Server = { id: 's-a', name: 'Alpha', owner_id: 'u-me', invite_code: 'aaa' };
const serverB: Server = { id: 's-b', name: 'Beta', owner_id: 'u-other', invite_code: 'bbb' };
const forumPost: ForumPost = {
  id: 'p-1',
  title: 'Frage',
  creator_name: 'alice',
  reply_count: 0,
  created_at: '2026-01-01T10:00:00Z',
  upvotes: 0,
  upvoted_by_me: false,
  pinned: false,
  archived: false,
  tags: [],
};
const serverC: Server = { id: 's-c', name: 'Gamma', owner_id: 'u-other', invite_code: 'ccc' };

let requests: RecordedRequest[];
let restore: () => void;
let answer: (request: RecordedRequest) => FakeAnswer;
let stopUnreadTracking: () => void;

const routes: Record<string, FakeAnswer> = {
  'GET /servers': { status: 200, data: [serverA, serverB, serverC] },
  'GET /servers/s-a/channels': {
    status: 200,
    data: { channels: [textChannel('a1'), textChannel('a2')], categories: [] },
  },
  'GET /servers/s-b/channels': { status: 500, data: { error: 'kaputt' } },
  'GET /servers/s-c/channels': { status: 200, data: { channels: [textChannel('c1', 's-c')], categories: [] } },
  'GET /mutes': {
    status: 200,
    data: {
      channels: [
        { channel_id: 'a1', level: 'mentions' },
        { channel_id: 'c1', level: 'none' },
      ],
      servers: ['s-b'],
    },
  },
};

beforeEach(() => {
  FakeWebSocket.install();
  sessionStore.setState({ token: 'tok-1', user: me });
  answer = (request) => routes[`${request.method} ${request.url}`] ?? { status: 200, data: [] };
  ({ requests, restore } = recordRequests((request) => answer(request)));
  stopUnreadTracking = startUnreadTracking();
});

afterEach(async () => {
  await settleRequests();
  stopUnreadTracking();
  restore();
  resetShellWorld();
});

const seen = () => requests.map((request) => `${request.method} ${request.url}`);

function authenticateGateway(): FakeWebSocket {
  const socket = FakeWebSocket.latest();
  socket.accept();
  socket.receive({ type: 'auth_success' });
  return socket;
}

describe('start-up', () => {
  it('opens the gateway, loads the lists and builds the channel ids one server after another', async () => {
    const store = createShellStore();
    store.getState().startUp('tok-1');

    expect(FakeWebSocket.latest().url).toMatch(/\/ws$/);
    await vi.waitFor(() => expect(unreadStore.getState().serverChannelIds.size).toBe(2));

    expect(seen().slice(0, 6)).toEqual([
      'GET /servers',
      'GET /users',
      'GET /bookmarks',
      'GET /mutes',
      'GET /dms/recent',
      'GET /stickers/available',
    ]);
    expect(seen().slice(6)).toEqual([
      'GET /servers/s-a/channels',
      'GET /servers/s-b/channels',
      'GET /servers/s-c/channels',
    ]);
    // The failing server is skipped.
    expect([...unreadStore.getState().serverChannelIds]).toEqual([
      ['s-a', ['a1', 'a2']],
      ['s-c', ['c1']],
    ]);
    expect(store.getState().servers.map((server) => server.id)).toEqual(['s-a', 's-b', 's-c']);
    expect(store.getState().selectedServer).toBeNull();
  });

  it('hands the channel levels and muted servers to the unread state', async () => {
    const store = createShellStore();
    store.getState().startUp('tok-1');
    await vi.waitFor(() => expect(unreadStore.getState().mutedServers).toEqual(['s-b']));

    expect([...unreadStore.getState().channelLevels]).toEqual([
      ['a1', 'mentions'],
      ['c1', 'none'],
    ]);
    expect(unreadStore.getState().mutedServers).toEqual(['s-b']);
  });

  it('failing loads leave the lists empty and the shell usable', async () => {
    answer = () => ({ status: 500, data: { error: 'weg' } });
    const store = createShellStore();
    store.getState().startUp('tok-1');
    await vi.waitFor(() => expect(requests.length).toBeGreaterThanOrEqual(6));
    expect(store.getState()).toMatchObject({ servers: [], users: [], bookmarks: [] });
    expect(unreadStore.getState()).toMatchObject({ mutedServers: [], channelLevels: new Map() });
  });
});

describe('selections', () => {
  it('a channel chosen before the gateway authenticated is joined once it has', () => {
    const store = createShellStore();
    store.getState().startUp('tok-1');
    store.getState().selectServer(serverA);
    store.getState().selectChannel(textChannel('a2'));

    expect(store.getState().pendingChannel?.id).toBe('a2');
    const socket = authenticateGateway();
    store.getState().joinPending();

    expect(socket.frames()).toContainEqual({ type: 'join_channel', channelId: 'a2' });
    expect(store.getState().pendingChannel).toBeNull();
    expect(gatewayStore.getState().currentChannel).toBe('a2');
  });

  it('opening a channel clears its unread count and remembers it for the divider', () => {
    const { store, chat } = shellWithChat();
    store.getState().startUp('tok-1');
    authenticateGateway();
    const msg = { id: 'm', channel_id: 'a1', user_id: 'u-x', username: 'x', content: 'hi', created_at: '' };
    unreadStore.getState().addUnreadChannel('a1', msg, 'alice');
    unreadStore.getState().addUnreadChannel('a1', msg, 'alice');

    store.getState().selectChannel(textChannel('a1'));

    expect(chat.getState().dividerAnchor).toEqual({ key: 'a1', count: 2 });
    expect(unreadStore.getState().unreadChannels.has('a1')).toBe(false);
  });

  it.each([
    ['the same forum', { ...textChannel('f1'), type: 'forum' }],
    ['another forum', { ...textChannel('f2'), type: 'forum' }],
    ['a text channel', textChannel('a1')],
    ['a voice channel', { ...textChannel('v1'), type: 'voice' }],
  ] as const)('choosing %s closes the open forum post', (_case, channel) => {
    const store = createShellStore();
    store.getState().selectChannel({ ...textChannel('f1'), type: 'forum' });
    store.getState().openForumPost(forumPost);
    expect(store.getState().forumPost).toBe(forumPost);

    store.getState().selectChannel(channel);
    expect(store.getState().forumPost).toBeNull();
  });

  it('selecting a server loads its lists and selects no channel', async () => {
    const store = createShellStore();
    store.getState().selectServer(serverA);
    await vi.waitFor(() => expect(store.getState().channels).toHaveLength(2));
    expect(seen()).toEqual(
      expect.arrayContaining([
        'GET /servers/s-a/channels',
        'GET /servers/s-a/emojis',
        'GET /servers/s-a/roles',
        'GET /servers/s-a/members',
        'GET /stickers/available',
      ]),
    );
    expect(store.getState().selectedChannel).toBeNull();
  });
});

describe('voice', () => {
  const voiceChannel = { id: 'v1', server_id: 's-a', name: 'Lobby', type: 'voice', position: 1 } as const;

  // The test page has no WebRTC of its own; a browser that can talk is stood in for.
  beforeEach(() => vi.stubGlobal('RTCPeerConnection', class {}));
  afterEach(() => vi.unstubAllGlobals());

  function inVoice() {
    const store = createShellStore();
    store.getState().startUp('tok-1');
    const socket = authenticateGateway();
    store.setState({ selectedChannel: textChannel('a1'), selectedDm: { id: 'u-x', username: 'x', avatar: null } });
    store.getState().selectChannel(voiceChannel);
    return {
      store,
      socket,
      voiceFrames: () => socket.frames().filter((frame) => String(frame.type).startsWith('voice_')),
    };
  }

  it('a voice channel opens the voice view in place of the conversation and announces the join', () => {
    const { store, voiceFrames } = inVoice();
    expect(store.getState()).toMatchObject({
      activeVoiceChannel: voiceChannel,
      selectedChannel: null,
      selectedDm: null,
    });
    expect(voiceFrames()).toEqual([{ type: 'voice_join', channelId: 'v1' }]);
    // Choosing it again while in it sends nothing more.
    store.getState().selectChannel(voiceChannel);
    expect(voiceFrames()).toHaveLength(1);
  });

  it('without WebRTC takes no seat: no join is sent, the view stays shut and the German reason shows', () => {
    vi.stubGlobal('RTCPeerConnection', undefined);
    render(createElement(ToastHost));
    let world!: ReturnType<typeof inVoice>;
    act(() => {
      world = inVoice();
    });
    const { store, voiceFrames } = world;
    expect(voiceFrames()).toEqual([]);
    expect(store.getState().activeVoiceChannel).toBeNull();
    expect(store.getState().selectedChannel?.id).toBe('a1');
    expect(gatewayStore.getState().myVoiceChannelId).toBeNull();
    expect(
      screen.getByText(
        /Sprachkanäle brauchen WebRTC, das diese Ansicht nicht bietet\. Öffne Kestrun in einem aktuellen Browser\./,
      ),
    ).toBeInTheDocument();
  });

  it('a text channel closes the voice view but announces no leave', () => {
    const { store, voiceFrames } = inVoice();
    store.getState().selectChannel(textChannel('a2'));
    expect(store.getState().activeVoiceChannel).toBeNull();
    expect(voiceFrames()).toEqual([{ type: 'voice_join', channelId: 'v1' }]);
  });

  it('leaving announces the leave only once the session has ended', async () => {
    const { store, voiceFrames } = inVoice();
    let endSession!: () => void;
    const ended = new Promise<void>((resolve) => (endSession = resolve));

    const leaving = store.getState().leaveVoice(() => ended);
    await settleRequests();
    expect(voiceFrames()).toEqual([{ type: 'voice_join', channelId: 'v1' }]);
    expect(store.getState().activeVoiceChannel).toEqual(voiceChannel);

    endSession();
    await leaving;
    expect(voiceFrames()).toEqual([{ type: 'voice_join', channelId: 'v1' }, { type: 'voice_leave' }]);
    expect(store.getState().activeVoiceChannel).toBeNull();
    expect(gatewayStore.getState().myVoiceChannelId).toBeNull();
  });

  it('a session that fails to end still leaves the presence', async () => {
    const { store, voiceFrames } = inVoice();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await store.getState().leaveVoice(() => Promise.reject(new Error('weg')));
    expect(voiceFrames().at(-1)).toEqual({ type: 'voice_leave' });
    expect(store.getState().activeVoiceChannel).toBeNull();
  });

  it('reopening from the mini bar selects the channel’s server first and joins nothing anew', () => {
    const { store, voiceFrames } = inVoice();
    store.setState({ servers: [serverA, serverB] });
    store.getState().selectServer(serverB);
    store.setState({ activeVoiceChannel: null, selectedChannel: textChannel('b1', 's-b') });

    store.getState().reopenVoiceView({ id: 'v1', name: 'Lobby', server_id: 's-a', type: 'voice' });

    expect(store.getState().selectedServer?.id).toBe('s-a');
    expect(store.getState()).toMatchObject({ selectedChannel: null, selectedDm: null });
    expect(store.getState().activeVoiceChannel?.id).toBe('v1');
    expect(voiceFrames()).toEqual([{ type: 'voice_join', channelId: 'v1' }]);
  });
});

describe('the direct-message tab', () => {
  it('leaves server mode and puts all users in place of the members', async () => {
    const everyone = [me, { id: 'u-x', username: 'xaver' }];
    answer = (request) =>
      request.url === '/users'
        ? { status: 200, data: everyone }
        : request.url === '/servers/s-a/members'
          ? { status: 200, data: [{ ...me, roles: [] }] }
          : { status: 200, data: [] };
    const store = createShellStore();
    store.getState().selectServer(serverA);
    await vi.waitFor(() => expect(store.getState().users).toHaveLength(1));

    store.getState().showDms();

    expect(store.getState()).toMatchObject({ sidebarMode: 'dms', selectedServer: null });
    await vi.waitFor(() => expect(store.getState().users).toEqual(everyone));
  });

  it('opening a conversation clears its count and puts it at the top of the recent list', () => {
    const { store, chat } = shellWithChat();
    store.getState().startUp('tok-1');
    authenticateGateway();
    unreadStore.getState().addUnreadDm('u-x', {
      id: 'd-1',
      sender_id: 'u-x',
      receiver_id: me.id,
      username: 'xaver',
      content: 'hi',
      created_at: '',
      attachments: null,
    });

    store.getState().selectDm({ id: 'u-x', username: 'xaver' });

    expect(unreadStore.getState().unreadDms.size).toBe(0);
    expect(chat.getState().dividerAnchor).toEqual({ key: 'u-x', count: 1 });
    expect(store.getState().recentDms[0]).toMatchObject({ other_id: 'u-x', username: 'xaver', last_message: '' });
    expect(gatewayStore.getState().currentDmWith).toBe('u-x');
  });

  it('the signed-in user is no conversation partner', () => {
    const store = createShellStore();
    store.getState().selectDm({ id: me.id, username: me.username });
    expect(store.getState().selectedDm).toBeNull();
  });
});

describe('window events', () => {
  async function withSelection() {
    const store = createShellStore();
    store.setState({ servers: [serverA, serverB, serverC] });
    store.getState().selectServer(serverB);
    await vi.waitFor(() => expect(requests.length).toBeGreaterThanOrEqual(5));
    store.setState({ selectedChannel: textChannel('b1', 's-b'), channels: [textChannel('b1', 's-b')] });
    requests.length = 0;
    return store;
  }

  it.each([
    ['member_banned', 's-b', ['s-a', 's-c'], null],
    ['member_kicked', 's-c', ['s-a', 's-b'], 's-b'],
    ['server_deleted', 's-b', ['s-a', 's-c'], null],
  ] as const)('%s from %s', async (type, serverId, remaining, selected) => {
    const store = await withSelection();
    store.getState().onGatewayEvent('removed_from_server', { serverId, type });
    expect(store.getState().servers.map((server) => server.id)).toEqual(remaining);
    expect(store.getState().selectedServer?.id ?? null).toBe(selected);
    expect(store.getState().selectedChannel === null).toBe(selected === null);
  });

  it.each(['channels_reordered', 'categories_reordered'] as const)(
    '%s reloads the channels of the selected server only',
    async (name) => {
      const store = await withSelection();
      store.getState().onGatewayEvent(name, { type: name, serverId: 's-a' });
      store.getState().onGatewayEvent(name, { type: name, serverId: 's-b' });
      await vi.waitFor(() => expect(seen()).toEqual(['GET /servers/s-b/channels']));
    },
  );

  it('category_updated renames in place; category_deleted puts its channels below all categories and reloads', async () => {
    const store = await withSelection();
    const games = { id: 'k-1', name: 'Spiele', position: 0 };
    const music = { id: 'k-2', name: 'Musik', position: 1 };
    store.setState({
      categories: [games, music],
      channels: [
        { ...textChannel('b1', 's-b'), category_id: 'k-1' },
        { ...textChannel('b2', 's-b'), category_id: 'k-2' },
      ],
    });
    const renamed = { ...games, name: 'Brettspiele' };
    store
      .getState()
      .onGatewayEvent('category_updated', { type: 'category_updated', serverId: 's-b', category: renamed });
    store.getState().onGatewayEvent('category_updated', {
      type: 'category_updated',
      serverId: 's-a',
      category: { ...music, name: 'Fremd' },
    });
    expect(store.getState().categories).toEqual([renamed, music]);

    store
      .getState()
      .onGatewayEvent('category_deleted', { type: 'category_deleted', serverId: 's-a', categoryId: 'k-2' });
    expect(store.getState().categories).toHaveLength(2);
    store
      .getState()
      .onGatewayEvent('category_deleted', { type: 'category_deleted', serverId: 's-b', categoryId: 'k-1' });
    expect(store.getState().categories).toEqual([music]);
    expect(store.getState().channels.map((channel) => [channel.id, channel.category_id])).toEqual([
      ['b1', null],
      ['b2', 'k-2'],
    ]);
    await vi.waitFor(() => expect(seen()).toEqual(['GET /servers/s-b/channels']));
  });

  it('channel_created replaces by id or appends; channel_deleted drops the selection', async () => {
    const store = await withSelection();
    const renamed = { ...textChannel('b1', 's-b'), name: 'neu' };
    store.getState().onGatewayEvent('channel_created', { type: 'channel_created', serverId: 's-b', channel: renamed });
    store.getState().onGatewayEvent('channel_created', {
      type: 'channel_created',
      serverId: 's-b',
      channel: textChannel('b2', 's-b'),
    });
    store.getState().onGatewayEvent('channel_created', {
      type: 'channel_created',
      serverId: 's-a',
      channel: textChannel('a9'),
    });
    expect(store.getState().channels.map((channel) => channel.name)).toEqual(['neu', 'b2']);

    unreadStore.getState().setServerChannelIds(new Map([['s-a', ['a1', 'a2']]]));
    store.getState().onGatewayEvent('channel_deleted', { type: 'channel_deleted', serverId: 's-b', channelId: 'b1' });
    expect(store.getState().channels.map((channel) => channel.id)).toEqual(['b2']);
    expect(store.getState().selectedChannel).toBeNull();
    // A channel of a server not on screen leaves the unread listing too.
    store.getState().onGatewayEvent('channel_deleted', { type: 'channel_deleted', serverId: 's-a', channelId: 'a1' });
    expect(unreadStore.getState().serverChannelIds.get('s-a')).toEqual(['a2']);
  });
});

describe('the channels each server tab counts', () => {
  it('a channel created during the session counts at once, in a server on screen or not, once each', () => {
    const store = createShellStore();
    store.setState({ servers: [serverA, serverB], selectedServer: serverB });
    unreadStore.getState().setServerChannelIds(new Map([['s-a', ['a1']]]));
    const created = (serverId: string, id: string) =>
      store.getState().onGatewayEvent('channel_created', {
        type: 'channel_created',
        serverId,
        channel: textChannel(id, serverId),
      });
    created('s-a', 'a9');
    created('s-a', 'a9');
    created('s-b', 'b7');
    // The own channel dialog adds its channel without waiting for the frame.
    store.getState().addChannel(textChannel('b8', 's-b'));

    expect([...unreadStore.getState().serverChannelIds]).toEqual([
      ['s-a', ['a1', 'a9']],
      ['s-b', ['b7', 'b8']],
    ]);
  });

  it('a server joined or created during the session counts its channels once they load', async () => {
    const store = createShellStore();
    store.setState({ servers: [serverB] });
    unreadStore.getState().setServerChannelIds(new Map([['s-b', ['b1']]]));
    // As after joining by invite or creating it: the new server is put into the list and opened.
    store.setState({ servers: [serverB, serverA] });
    store.getState().selectServer(serverA);

    await vi.waitFor(() => expect(unreadStore.getState().serverChannelIds.get('s-a')).toEqual(['a1', 'a2']));
    expect(unreadStore.getState().serverChannelIds.get('s-b')).toEqual(['b1']);
  });
});

describe('actions behind dialogs', () => {
  beforeEach(() => {
    render(createElement(DialogHost));
  });

  it('level "none" answered "2" mutes for eight hours', async () => {
    const store = createShellStore();
    const before = Date.now();
    const done = store.getState().setChannelLevel(textChannel('a1'), 'none');

    expect(await screen.findByText(/Wie lange stummschalten\?/)).toHaveTextContent('4 = Für immer');
    await userEvent.type(screen.getByPlaceholderText('1-4'), '2{Enter}');
    await act(() => done);

    expect(requests.map((request) => [request.method, request.url])).toEqual([['POST', '/channels/a1/mute']]);
    const body = requests[0]?.json as { until: string; level: string };
    expect(body.level).toBe('none');
    const eightHours = 8 * 3_600_000;
    expect(Date.parse(body.until)).toBeGreaterThanOrEqual(before + eightHours);
    expect(Date.parse(body.until)).toBeLessThanOrEqual(Date.now() + eightHours);
    expect(unreadStore.getState().channelLevels.get('a1')).toBe('none');
  });

  it('level "none" cancelled sends nothing; "all" deletes the mute', async () => {
    const store = createShellStore();
    unreadStore.getState().setChannelLevel('a1', 'mentions');
    const cancelled = store.getState().setChannelLevel(textChannel('a1'), 'none');
    await userEvent.click(await screen.findByRole('button', { name: 'Abbrechen' }));
    await act(() => cancelled);
    expect(requests).toEqual([]);

    await act(() => store.getState().setChannelLevel(textChannel('a1'), 'all'));
    expect(seen()).toEqual(['DELETE /channels/a1/mute']);
    expect(unreadStore.getState().channelLevels.has('a1')).toBe(false);
  });

  it('a failed level change keeps the old level', async () => {
    answer = () => ({ status: 500 });
    const store = createShellStore();
    await act(() => store.getState().setChannelLevel(textChannel('a1'), 'mentions'));
    expect(unreadStore.getState().channelLevels.size).toBe(0);
  });

  it('deleting a channel asks once, then deletes it', async () => {
    const store = createShellStore();
    store.setState({ channels: [textChannel('a1'), textChannel('a2')], selectedChannel: textChannel('a2') });
    const done = store.getState().deleteChannel(textChannel('a2'));
    expect(await screen.findByText('Kanal wirklich löschen?')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Löschen' }));
    await act(() => done);

    expect(seen()).toEqual(['DELETE /servers/s-a/channels/a2']);
    expect(store.getState().channels.map((channel) => channel.id)).toEqual(['a1']);
    expect(store.getState().selectedChannel).toBeNull();
    expect(screen.queryByText('Kanal wirklich löschen?')).toBeNull();
  });

  it('leaving the selected server reloads the list and clears the selection', async () => {
    const store = createShellStore();
    store.setState({ servers: [serverA, serverB], selectedServer: serverB, selectedChannel: textChannel('b1', 's-b') });
    answer = (request) => (request.url === '/servers' ? { status: 200, data: [serverA] } : { status: 200, data: {} });
    const done = store.getState().leaveServer(serverB);
    await userEvent.click(await screen.findByRole('button', { name: 'Verlassen' }));
    await act(() => done);

    expect(seen()).toEqual(['POST /servers/s-b/leave', 'GET /servers']);
    expect(store.getState()).toMatchObject({ servers: [serverA], selectedServer: null, selectedChannel: null });
  });

  it.each(['', '   '])('a server name "%s" creates nothing', async (name) => {
    const store = createShellStore();
    const done = store.getState().createServer();
    const input = await screen.findByPlaceholderText('Mein Server');
    if (name) await userEvent.type(input, name);
    await userEvent.keyboard('{Enter}');
    await act(() => done);
    expect(requests).toEqual([]);
  });
});

describe("the owner's dialogs", () => {
  async function ownerOfAlpha() {
    const store = createShellStore();
    store.setState({ servers: [serverA, serverB] });
    store.getState().selectServer(serverA);
    await vi.waitFor(() => expect(store.getState().channels).toHaveLength(2));
    await settleRequests();
    requests.length = 0;
    return store;
  }

  it('closing the server settings loads again what they may have changed', async () => {
    const store = await ownerOfAlpha();
    store.getState().openServerSettings();
    expect(store.getState().serverSettingsOpen).toBe(true);
    store.getState().closeServerSettings();
    expect(store.getState().serverSettingsOpen).toBe(false);
    await vi.waitFor(() =>
      expect(seen().sort()).toEqual(
        [
          'GET /servers/s-a/emojis',
          'GET /servers/s-a/roles',
          'GET /stickers/available',
          'GET /servers/s-a/channels',
        ].sort(),
      ),
    );
  });

  it('Escape closes the server and channel settings, the channel creation stays', async () => {
    const store = await ownerOfAlpha();
    store.getState().openServerSettings();
    store.getState().openChannelSettings(textChannel('a1'));
    store.getState().toggleChannelCreation();
    store.getState().closeOnEscape();
    expect(store.getState()).toMatchObject({
      serverSettingsOpen: false,
      channelSettings: null,
      channelCreationOpen: true,
    });
    await vi.waitFor(() => expect(seen()).toContain('GET /servers/s-a/roles'));
  });

  it('another server, or the loss of the channel, closes them', async () => {
    const store = await ownerOfAlpha();
    store.getState().openChannelSettings(textChannel('a1'));
    store.getState().onGatewayEvent('channel_deleted', { type: 'channel_deleted', serverId: 's-a', channelId: 'a2' });
    expect(store.getState().channelSettings?.id).toBe('a1');
    store.getState().onGatewayEvent('channel_deleted', { type: 'channel_deleted', serverId: 's-a', channelId: 'a1' });
    expect(store.getState().channelSettings).toBeNull();

    store.getState().openServerSettings();
    store.getState().toggleChannelCreation();
    store.getState().selectServer(serverB);
    expect(store.getState()).toMatchObject({ serverSettingsOpen: false, channelCreationOpen: false });
  });

  it('a changed server is merged into the list and the open server; refresh_members reloads roles too', async () => {
    const store = await ownerOfAlpha();
    store.getState().mergeServer({ id: 's-a', name: 'Alpha neu', banner_height: 0 });
    expect(store.getState().selectedServer).toMatchObject({ id: 's-a', name: 'Alpha neu', banner_height: 0 });
    expect(store.getState().servers.map((server) => server.name)).toEqual(['Alpha neu', 'Beta']);

    store.getState().onGatewayEvent('refresh_members', 's-a');
    await vi.waitFor(() => expect(seen().sort()).toEqual(['GET /servers/s-a/members', 'GET /servers/s-a/roles']));
  });
});
