import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { onGatewayEvent } from './gatewayEvents';
import type { GatewayState } from './gatewayStore';
import type { Message, OutgoingAttachment } from './records';
import { FakeWebSocket } from './testing/fakeWebSocket';
import {
  alice,
  authenticate,
  createHarness,
  directMessage,
  message,
  recordWindowEvents,
} from './testing/gatewayHarness';

beforeEach(() => {
  vi.useFakeTimers();
  FakeWebSocket.install();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

/** A store authenticated on a socket; the frames it sent so far are forgotten. */
function connected(user = alice) {
  const harness = createHarness(user);
  const socket = authenticate(harness.state);
  vi.advanceTimersByTime(500);
  socket.sent.length = 0;
  return { ...harness, socket };
}

function followChannel(channelId = 'c-1', held: Message[] = []) {
  const harness = connected();
  harness.state().joinChannel(channelId);
  harness.socket.receive({ type: 'message_history', messages: held });
  harness.socket.sent.length = 0;
  return harness;
}

const ids = (list: { id: string }[]) => list.map((entry) => entry.id);

describe('following a channel or a conversation', () => {
  it('joinChannel sends the join, clears the conversation and typing, and ends the unread count', () => {
    const { state, socket, hooks } = connected();
    state().joinDm('u-bob');
    socket.receive({ type: 'typing', userId: 'u-bob', username: 'bob', dm: true });
    socket.receive({ type: 'dm_history', messages: [directMessage('d-1', 'u-bob', 'u-alice')] });

    state().joinChannel('c-1');

    expect(socket.frames().at(-1)).toEqual({ type: 'join_channel', channelId: 'c-1' });
    expect(state()).toMatchObject({ currentChannel: 'c-1', currentDmWith: null, messages: [] });
    expect(state().typingUsers.size).toBe(0);
    expect(hooks.clearUnreadChannel).toHaveBeenCalledWith('c-1');
  });

  it.each([
    ['the same channel keeps its messages and asks for those after the newest', 'c-1', ['m-1', 'm-2'], 'm-2'],
    ['another channel starts empty', 'c-2', [], undefined],
  ])('joining %s', (_name, channelId, kept, afterMessageId) => {
    const { state, socket } = followChannel('c-1', [message('m-1'), message('m-2')]);

    state().joinChannel(channelId);

    expect(ids(state().messages)).toEqual(kept);
    expect(socket.frames()).toEqual([
      afterMessageId ? { type: 'join_channel', channelId, afterMessageId } : { type: 'join_channel', channelId },
    ]);
  });

  it('joinDm sends the join, clears the channel and typing, and ends the conversation count', () => {
    const { state, socket, hooks } = followChannel('c-1', [message('m-1')]);
    socket.receive({ type: 'typing', userId: 'u-bob', username: 'bob', dm: false });

    state().joinDm('u-bob');

    expect(socket.frames()).toEqual([{ type: 'join_dm', targetUserId: 'u-bob' }]);
    expect(state()).toMatchObject({ currentDmWith: 'u-bob', currentChannel: null });
    expect(state().typingUsers.size).toBe(0);
    expect(hooks.clearUnreadDm).toHaveBeenCalledWith('u-bob');
  });

  it.each([
    ['the same partner keeps the conversation', 'u-bob', ['d-1']],
    ['another partner starts empty', 'u-carol', []],
  ])('joining %s', (_name, userId, kept) => {
    const { state, socket } = connected();
    state().joinDm('u-bob');
    socket.receive({ type: 'dm_history', messages: [directMessage('d-1', 'u-bob', 'u-alice')] });

    state().joinDm(userId);

    expect(ids(state().dmMessages)).toEqual(kept);
  });

  it('each join is one replacement of the state', () => {
    const { state, store } = connected();
    const seen = vi.fn();
    store.subscribe(seen);

    state().joinChannel('c-1');

    expect(seen).toHaveBeenCalledTimes(1);
  });
});

describe('operations that send frames', () => {
  const file: OutgoingAttachment = {
    url: '/api/uploads/x.png',
    filename: 'x.png',
    mimetype: 'image/png',
    size: 10,
    isSpoiler: true,
  };

  it.each<[string, (s: GatewayState) => void, object]>([
    [
      'sendMessage with defaults',
      (s) => s.sendMessage('Hallo'),
      { type: 'send_message', content: 'Hallo', replyTo: null, attachment: null },
    ],
    [
      'sendMessage with reply and attachment',
      (s) => s.sendMessage(' ', 'm-1', file),
      { type: 'send_message', content: ' ', replyTo: 'm-1', attachment: file },
    ],
    [
      'sendPoll with defaults',
      (s) => s.sendPoll('Pizza oder Döner?', ['Pizza', 'Döner']),
      {
        type: 'create_poll',
        question: 'Pizza oder Döner?',
        options: ['Pizza', 'Döner'],
        allowMultiple: false,
        anonymous: false,
        durationHours: null,
        replyTo: null,
      },
    ],
    [
      'sendPoll with every argument',
      (s) => s.sendPoll('Wann?', ['Mo', 'Di', 'Mi'], true, true, 24, 'm-9'),
      {
        type: 'create_poll',
        question: 'Wann?',
        options: ['Mo', 'Di', 'Mi'],
        allowMultiple: true,
        anonymous: true,
        durationHours: 24,
        replyTo: 'm-9',
      },
    ],
    [
      'editMessage',
      (s) => s.editMessage('m-1', 'korrigiert'),
      { type: 'edit_message', messageId: 'm-1', content: 'korrigiert' },
    ],
    ['deleteMessage', (s) => s.deleteMessage('m-1'), { type: 'delete_message', messageId: 'm-1' }],
    ['sendTyping', (s) => s.sendTyping(), { type: 'typing' }],
  ])('%s in a followed channel', (_name, run, frame) => {
    const { state, socket } = followChannel('c-1', [message('m-1')]);
    vi.spyOn(console, 'log').mockImplementation(() => {});

    run(state());

    expect(socket.frames()).toEqual([frame]);
    expect(ids(state().messages)).toEqual(['m-1']);
  });

  it('sendMessage logs its payload and adds nothing locally', () => {
    const { state, socket } = followChannel('c-1');
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});

    state().sendMessage('Hallo', null, file);

    expect(log).toHaveBeenCalledWith('[Store] sendMessage payload:', socket.frames()[0]);
    expect(state().messages).toEqual([]);
  });

  it.each<[string, (s: GatewayState) => void]>([
    ['sendMessage', (s) => s.sendMessage('Hallo')],
    ['sendPoll', (s) => s.sendPoll('Frage?', ['a', 'b'])],
    ['sendTyping', (s) => s.sendTyping()],
  ])('%s needs a followed channel: nothing is sent while a conversation is followed', (_name, run) => {
    const { state, socket } = connected();
    vi.spyOn(console, 'log').mockImplementation(() => {});
    run(state());
    state().joinDm('u-bob');
    socket.sent.length = 0;

    run(state());

    expect(socket.sent).toEqual([]);
  });

  it('sendDm goes to the followed conversation only', () => {
    const { state, socket } = connected();
    state().sendDm('zu früh');
    expect(socket.sent).toEqual([]);

    state().joinDm('u-bob');
    state().sendDm('Hallo Bob', 'd-1', file);

    expect(socket.frames().at(-1)).toEqual({ type: 'send_dm', content: 'Hallo Bob', replyTo: 'd-1', attachment: file });
    expect(state().dmMessages).toEqual([]);
  });

  it('voice join and leave announce the channel, remember it and play their sounds', () => {
    const { state, socket, sounds } = connected();

    state().broadcastVoiceJoin('v-1');
    state().broadcastVoiceJoin('v-1'); // already there: nothing
    state().broadcastVoiceJoin('v-2'); // moving on
    expect(state().myVoiceChannelId).toBe('v-2');
    state().broadcastVoiceLeave();

    expect(socket.frames()).toEqual([
      { type: 'voice_join', channelId: 'v-1' },
      { type: 'voice_join', channelId: 'v-2' },
      { type: 'voice_leave' },
    ]);
    expect(state().myVoiceChannelId).toBeNull();
    expect(sounds()).toEqual(['join', 'join', 'leave']);
  });

  it('setMessages removes later duplicates and keeps the order', () => {
    const { state } = createHarness();
    const first = message('m-1', 'c-1', { content: 'erste' });

    state().setMessages([first, message('m-2'), message('m-1', 'c-1', { content: 'zweite' }), message('m-3')]);

    expect(ids(state().messages)).toEqual(['m-1', 'm-2', 'm-3']);
    expect(state().messages[0]).toBe(first);
  });
});

describe('new messages', () => {
  it('a message of the followed channel is appended and plays "message", also for the own message', () => {
    const { state, socket, sounds, hooks } = followChannel('c-1', [message('m-1')]);

    socket.receive({ type: 'new_message', message: message('m-2') });
    socket.receive({ type: 'new_message', message: message('m-3', 'c-1', { user_id: alice.id }) });

    expect(ids(state().messages)).toEqual(['m-1', 'm-2', 'm-3']);
    expect(sounds()).toEqual(['message', 'message']);
    expect(hooks.addUnreadChannel).not.toHaveBeenCalled();
  });

  it('a message already held is not appended twice, but the sound still plays', () => {
    const { state, socket, sounds } = followChannel('c-1', [message('m-1')]);

    socket.receive({ type: 'new_message', message: message('m-1', 'c-1', { content: 'nochmal' }) });

    expect(state().messages).toEqual([message('m-1')]);
    expect(sounds()).toEqual(['message']);
  });

  it.each([
    ['the notification sound is due', true, ['notification']],
    ['the channel is silenced', false, []],
  ])('a message of another channel never touches messages and counts as unread; %s', (_name, wanted, expected) => {
    const { state, socket, sounds, hooks } = followChannel('c-1', [message('m-1')]);
    hooks.wantsNotificationSound.mockReturnValue(wanted);
    const before = state().messages;
    const elsewhere = message('m-9', 'c-2');

    socket.receive({ type: 'new_message', message: elsewhere });

    expect(state().messages).toBe(before);
    expect(hooks.addUnreadChannel).toHaveBeenCalledWith('c-2', elsewhere, 'alice');
    expect(hooks.wantsNotificationSound).toHaveBeenCalledWith('c-2', elsewhere, 'alice');
    expect(sounds()).toEqual(expected);
  });

  it('while a conversation is followed every channel message is unread, the own ones too', () => {
    const { state, socket, hooks } = connected();
    state().joinDm('u-bob');
    const own = message('m-1', 'c-1', { user_id: alice.id });

    socket.receive({ type: 'new_message', message: own });

    expect(hooks.addUnreadChannel).toHaveBeenCalledWith('c-1', own, 'alice');
    expect(state().messages).toEqual([]);
  });
});

describe('history', () => {
  it('replaces messages without duplicates and reports the channel of its first message', () => {
    const { state, socket } = followChannel('c-1', [message('m-0')]);
    const events = recordWindowEvents();

    // The store does not check which channel a history belongs to.
    socket.receive({
      type: 'message_history',
      messages: [message('x-1', 'c-7'), message('x-2', 'c-7'), message('x-1', 'c-7')],
    });

    expect(ids(state().messages)).toEqual(['x-1', 'x-2']);
    expect(events()).toEqual([['message_history', { channelId: 'c-7' }]]);
  });

  it('an empty history empties messages and reports the followed channel', () => {
    const { state, socket } = followChannel('c-1', [message('m-1')]);
    const events = recordWindowEvents();

    socket.receive({ type: 'message_history', messages: [] });

    expect(state().messages).toEqual([]);
    expect(events()).toEqual([['message_history', { channelId: 'c-1' }]]);
  });

  it('a conversation history is taken in the store form, duplicates included', () => {
    const { state, socket } = connected();
    state().joinDm('u-bob');
    const file = { url: '/api/uploads/a.pdf', filename: 'a.pdf', mimetype: 'application/pdf', size: 4096 };

    socket.receive({
      type: 'dm_history',
      messages: [
        directMessage('d-1', 'u-bob', alice.id, { attachment: file }),
        directMessage('d-2', alice.id, 'u-bob'),
        directMessage('d-2', alice.id, 'u-bob'),
      ],
    });

    expect(ids(state().dmMessages)).toEqual(['d-1', 'd-2', 'd-2']);
    expect(state().dmMessages.map((m) => m.attachments)).toEqual([[file], null, null]);
    expect(state().dmMessages[0]).not.toHaveProperty('attachment');
  });
});

describe('pages of missed messages', () => {
  it('add to the held messages in order, page after page, with a live one in between kept once', () => {
    const { state, socket } = followChannel('c-1', [message('m-1'), message('m-2')]);
    const events = recordWindowEvents();
    // Sent while the re-join was read: it is in the second page as well.
    socket.receive({ type: 'new_message', message: message('m-5') });

    socket.receive({ type: 'message_history', afterMessageId: 'm-2', messages: [message('m-3'), message('m-4')] });
    socket.receive({ type: 'message_history', afterMessageId: 'm-4', messages: [message('m-5')] });

    expect(ids(state().messages)).toEqual(['m-1', 'm-2', 'm-3', 'm-4', 'm-5']);
    expect(events()).toEqual([
      ['message_history', { channelId: 'c-1' }],
      ['message_history', { channelId: 'c-1' }],
    ]);
  });

  it.each([
    ['of another channel', { afterMessageId: 'm-2', messages: [message('x-1', 'c-7')] }],
    ['following a message not held', { afterMessageId: 'm-9', messages: [message('m-10')] }],
  ])('are left out when %s', (_name, page) => {
    const { state, socket } = followChannel('c-1', [message('m-1'), message('m-2')]);
    const before = state().messages;
    const events = recordWindowEvents();

    socket.receive({ type: 'message_history', ...page });

    expect(state().messages).toBe(before);
    expect(events()).toEqual([]);
  });

  it('of a conversation add to it, and one of another conversation is left out', () => {
    const { state, socket } = connected();
    state().joinDm('u-bob');
    socket.receive({ type: 'dm_history', messages: [directMessage('d-1', 'u-bob', alice.id)] });

    socket.receive({
      type: 'dm_history',
      afterMessageId: 'd-1',
      messages: [directMessage('x-1', 'u-carol', alice.id)],
    });
    socket.receive({ type: 'dm_history', afterMessageId: 'd-1', messages: [directMessage('d-2', alice.id, 'u-bob')] });

    expect(ids(state().dmMessages)).toEqual(['d-1', 'd-2']);
    expect(state().dmMessages[1]).toHaveProperty('attachments', null);
  });
});

describe('changes to held messages', () => {
  const poll = { id: 'p-1', options: [{ id: 'o-1', text: 'Ja', votes: 2 }], closed: true };
  const reactions = [{ emoji: '👍', count: 2, users: ['u-bob', 'u-carol'] }];

  it.each<[string, object, Partial<Message>]>([
    [
      'message_edited',
      { type: 'message_edited', message: { id: 'm-2', content: 'neu', edited_at: '2025-03-01T11:00:00Z' } },
      { content: 'neu', edited_at: '2025-03-01T11:00:00Z' },
    ],
    ['reaction_update', { type: 'reaction_update', messageId: 'm-2', reactions }, { reactions }],
    ['poll_update', { type: 'poll_update', messageId: 'm-2', poll }, { poll }],
    ['message_pinned', { type: 'message_pinned', messageId: 'm-2' }, { pinned: true }],
  ])('%s changes only that message', (_name, frame, change) => {
    const { state, socket } = followChannel('c-1', [message('m-1'), message('m-2'), message('m-3')]);

    socket.receive(frame);

    expect(state().messages).toEqual([message('m-1'), { ...message('m-2'), ...change }, message('m-3')]);
  });

  it('message_unpinned clears the flag', () => {
    const { state, socket } = followChannel('c-1', [message('m-1', 'c-1', { pinned: true })]);
    socket.receive({ type: 'message_unpinned', messageId: 'm-1' });
    expect(state().messages[0]?.pinned).toBe(false);
  });

  it('message_deleted removes the message', () => {
    const { state, socket } = followChannel('c-1', [message('m-1'), message('m-2')]);
    socket.receive({ type: 'message_deleted', messageId: 'm-1' });
    expect(ids(state().messages)).toEqual(['m-2']);
  });

  it('edits and removals of own direct messages reach the open conversation', () => {
    const { state, socket } = connected();
    state().joinDm('u-bob');
    socket.receive({
      type: 'dm_history',
      messages: [directMessage('d-1', alice.id, 'u-bob'), directMessage('d-2', alice.id, 'u-bob')],
    });

    socket.receive({
      type: 'message_edited',
      message: { id: 'd-1', content: 'neu', edited_at: '2025-03-01T11:00:00Z' },
    });
    socket.receive({ type: 'message_deleted', messageId: 'd-2' });

    expect(state().dmMessages).toHaveLength(1);
    expect(state().dmMessages[0]).toMatchObject({ id: 'd-1', content: 'neu', edited_at: '2025-03-01T11:00:00Z' });
  });

  it.each([
    { type: 'message_edited', message: { id: 'm-x', content: 'neu', edited_at: null } },
    { type: 'message_deleted', messageId: 'm-x' },
    { type: 'reaction_update', messageId: 'm-x', reactions: [] },
    { type: 'message_pinned', messageId: 'm-x' },
  ])('$type for a message not held changes nothing', (frame) => {
    const { state, socket } = followChannel('c-1', [message('m-1')]);
    const before = state();
    socket.receive(frame);
    expect(state()).toBe(before);
  });
});

describe('typing', () => {
  it.each([
    ['a channel frame while a channel is followed', 'channel', { userId: 'u-bob', dm: false }, true],
    ['a channel frame while nothing is followed', 'none', { userId: 'u-bob', dm: false }, false],
    ['a channel frame while a conversation is followed', 'dm', { userId: 'u-carol', dm: false }, false],
    ['a conversation frame from the partner', 'dm', { userId: 'u-bob', dm: true }, true],
    ['a conversation frame from someone else', 'dm', { userId: 'u-carol', dm: true }, false],
    ['a conversation frame while a channel is followed', 'channel', { userId: 'u-bob', dm: true }, false],
  ])('%s', (_name, following, frame, shown) => {
    const { state, socket } = connected();
    if (following === 'channel') state().joinChannel('c-1');
    if (following === 'dm') state().joinDm('u-bob');
    vi.setSystemTime(new Date('2025-03-01T10:00:00Z'));

    socket.receive({ type: 'typing', username: 'bob', ...frame });

    expect(state().typingUsers.get(frame.userId)).toEqual(
      shown ? { username: 'bob', time: new Date('2025-03-01T10:00:00Z').getTime() } : undefined,
    );
    vi.advanceTimersByTime(2999);
    expect(state().typingUsers.has(frame.userId)).toBe(shown);
    vi.advanceTimersByTime(1);
    expect(state().typingUsers.size).toBe(0);
  });

  it('a user who keeps typing stays listed until 3000 ms after the last frame', () => {
    const { state, socket } = followChannel();
    const typing = { type: 'typing', userId: 'u-bob', username: 'bob', dm: false };

    socket.receive(typing);
    vi.advanceTimersByTime(2000);
    socket.receive(typing);
    vi.advanceTimersByTime(2999); // 1000 ms past the first frame's expiry
    expect(state().typingUsers.has('u-bob')).toBe(true);
    vi.advanceTimersByTime(1);
    expect(state().typingUsers.has('u-bob')).toBe(false);
  });

  it('each user expires on their own', () => {
    const { state, socket } = followChannel();

    socket.receive({ type: 'typing', userId: 'u-bob', username: 'bob', dm: false });
    vi.advanceTimersByTime(1000);
    socket.receive({ type: 'typing', userId: 'u-carol', username: 'carol', dm: false });
    vi.advanceTimersByTime(2000);

    expect([...state().typingUsers.keys()]).toEqual(['u-carol']);
  });
});

describe('presence', () => {
  const cleared = {
    avatar: null,
    custom_status: null,
    custom_status_emoji: null,
    activity: null,
    active_frame_class: null,
    active_name_class: null,
    active_list_class: null,
    active_speaking_ring_class: null,
  };
  const bob = { id: 'u-bob', username: 'bob', status: 'online', ...cleared };

  it('online_users_list merges and keeps the entries already held', () => {
    const { state, socket } = connected();
    socket.receive({ type: 'user_online', user: bob });

    socket.receive({
      type: 'online_users_list',
      users: [
        { ...bob, status: 'dnd' },
        { id: 'u-carol', username: 'carol' },
      ],
    });

    expect(Object.fromEntries(state().onlineUsers)).toEqual({
      'u-bob': bob,
      'u-carol': { id: 'u-carol', username: 'carol', ...cleared },
    });
  });

  it.each([
    ['online_users_list', (user: object) => ({ type: 'online_users_list', users: [user] })],
    ['user_online', (user: object) => ({ type: 'user_online', user })],
  ])('%s reads the live fields a record leaves out as cleared and keeps those it carries', (_type, frameOf) => {
    const { state, socket } = connected();
    socket.receive(
      frameOf({ id: 'u-dora', username: 'dora', status: 'idle', activity: 'Schach', activity_type: 'playing' }),
    );
    expect(state().onlineUsers.get('u-dora')).toStrictEqual({
      id: 'u-dora',
      username: 'dora',
      status: 'idle',
      ...cleared,
      activity: 'Schach',
      activity_type: 'playing',
    });
  });

  it('user_online replaces the entry and user_offline removes it', () => {
    const { state, socket } = connected();
    socket.receive({ type: 'user_online', user: { ...bob, custom_status: 'alt' } });
    socket.receive({ type: 'user_online', user: bob });
    expect(state().onlineUsers.get('u-bob')).toEqual(bob);

    socket.receive({ type: 'user_offline', userId: 'u-bob' });
    expect(state().onlineUsers.has('u-bob')).toBe(false);
  });

  it('user_updated merges into a held entry and is re-broadcast', () => {
    const { state, socket } = connected();
    socket.receive({ type: 'user_online', user: bob });
    const events = recordWindowEvents();

    socket.receive({ type: 'user_updated', user: { id: 'u-bob', status: 'idle', activity: 'Schach' } });

    expect(state().onlineUsers.get('u-bob')).toEqual({ ...bob, status: 'idle', activity: 'Schach' });
    expect(events()).toEqual([['user_updated', { id: 'u-bob', status: 'idle', activity: 'Schach' }]]);
  });

  it('user_updated for a user who is not online adds no entry but is still re-broadcast', () => {
    const { state, socket } = connected();
    const events = recordWindowEvents();

    socket.receive({ type: 'user_updated', user: { id: 'u-zoe', username: 'zoe2' } });

    expect(state().onlineUsers.size).toBe(0);
    expect(events()).toEqual([['user_updated', { id: 'u-zoe', username: 'zoe2' }]]);
  });
});

describe('mentions', () => {
  it('a mention frame goes to the unread state with the own name', () => {
    const { socket, hooks, state } = followChannel('c-1');
    const mentioning = message('m-5', 'c-2', { content: 'hey @alice' });

    socket.receive({ type: 'mention', channelId: 'c-2', message: mentioning });

    expect(hooks.addMention).toHaveBeenCalledWith('c-2', mentioning, 'alice');
    expect(state().messages).toEqual([]);
  });
});

describe('direct messages', () => {
  it.each([
    ['from the partner, in the followed conversation', 'u-bob', 'u-bob', alice.id, ['d-0', 'd-1'], ['dm'], false],
    ['own, in the followed conversation', 'u-bob', alice.id, 'u-bob', ['d-0', 'd-1'], [], false],
    ['from someone else, outside the followed conversation', 'u-bob', 'u-carol', alice.id, ['d-0'], ['dm'], true],
    ['own, to someone else', 'u-bob', alice.id, 'u-carol', ['d-0'], [], false],
    ['from someone while a channel is followed', null, 'u-carol', alice.id, [], ['dm'], true],
  ])('%s', (_name, partner, sender, receiver, held, expectedSounds, unread) => {
    const { state, socket, sounds, hooks } = connected();
    if (partner) {
      state().joinDm(partner);
      socket.receive({ type: 'dm_history', messages: [directMessage('d-0', partner, alice.id)] });
    } else {
      state().joinChannel('c-1');
    }
    const events = recordWindowEvents();

    socket.receive({ type: 'new_dm', message: directMessage('d-1', sender, receiver) });

    expect(ids(state().dmMessages)).toEqual(held);
    expect(sounds()).toEqual(expectedSounds);
    expect(events()).toEqual([['dm_received', null]]);
    if (unread) {
      expect(hooks.addUnreadDm).toHaveBeenCalledWith(sender, expect.objectContaining({ id: 'd-1', attachments: null }));
    } else {
      expect(hooks.addUnreadDm).not.toHaveBeenCalled();
    }
  });

  it('a direct message already held is not appended twice and arrives in the store form', () => {
    const { state, socket } = connected();
    state().joinDm('u-bob');
    const file = { url: '/api/uploads/b.png', filename: 'b.png', mimetype: 'image/png', size: 1, is_spoiler: true };

    socket.receive({ type: 'new_dm', message: directMessage('d-1', 'u-bob', alice.id, { attachment: file }) });
    socket.receive({ type: 'new_dm', message: directMessage('d-1', 'u-bob', alice.id, { attachment: file }) });

    expect(state().dmMessages).toHaveLength(1);
    expect(state().dmMessages[0]?.attachments).toEqual([file]);
  });
});

describe('voice presence', () => {
  function inVoice(channelId: string | null) {
    const harness = connected();
    if (channelId) harness.state().broadcastVoiceJoin(channelId);
    harness.hooks.playSound.mockClear();
    return harness;
  }

  it.each([
    ['someone joins my channel', 'v-1', [], { userId: 'u-bob', channelId: 'v-1', action: 'join' }, ['join']],
    ['someone joins another channel', 'v-1', [], { userId: 'u-bob', channelId: 'v-2', action: 'join' }, []],
    [
      'someone leaves my channel',
      'v-1',
      [{ userId: 'u-bob', channelId: 'v-1', action: 'join' }],
      { userId: 'u-bob', channelId: null, action: 'leave' },
      ['leave'],
    ],
    [
      'someone leaves another channel',
      'v-1',
      [{ userId: 'u-bob', channelId: 'v-2', action: 'join' }],
      { userId: 'u-bob', channelId: null, action: 'leave' },
      [],
    ],
    [
      'someone joins while I am in no voice channel',
      null,
      [],
      { userId: 'u-bob', channelId: 'v-1', action: 'join' },
      [],
    ],
    ['my own join', 'v-1', [], { userId: alice.id, channelId: 'v-1', action: 'join' }, []],
    [
      'my own leave',
      'v-1',
      [{ userId: alice.id, channelId: 'v-1', action: 'join' }],
      { userId: alice.id, channelId: null, action: 'leave' },
      [],
    ],
  ])('%s', (_name, mine, earlier, update, expectedSounds) => {
    const { state, socket, sounds, hooks } = inVoice(mine);
    for (const frame of earlier) socket.receive({ type: 'voice_state_update', ...frame });
    hooks.playSound.mockClear();

    socket.receive({ type: 'voice_state_update', ...update });

    expect(sounds()).toEqual(expectedSounds);
    expect(state().voiceStates.get(update.userId)).toBe(update.channelId);
  });
});

describe('re-broadcast frames', () => {
  const channel = { id: 'c-5', server_id: 's-1', name: 'neu', type: 'text', position: 0 };

  it.each<[string, Record<string, unknown>, unknown]>([
    ['dm_error', { type: 'dm_error', error: 'Dieser User nimmt keine DMs an' }, 'frame'],
    ['message_error', { type: 'message_error', channelId: 'c-1', error: 'Keine Berechtigung' }, 'frame'],
    ['friend_accepted', { type: 'friend_accepted' }, 'frame'],
    ['voice_join_error', { type: 'voice_join_error', error: 'Voice-Channel ist voll' }, 'frame'],
    ['slowmode_error', { type: 'slowmode_error', channelId: 'c-1', retryAfter: 7 }, 'frame'],
    ['automod_blocked', { type: 'automod_blocked', reason: 'Verbotenes Wort' }, 'frame'],
    ['timeout_active', { type: 'timeout_active', until: '2025-03-01T12:00:00Z' }, 'frame'],
    ['channel_created', { type: 'channel_created', serverId: 's-1', channel }, 'frame'],
    ['channel_deleted', { type: 'channel_deleted', serverId: 's-1', channelId: 'c-5' }, 'frame'],
    [
      'category_created',
      { type: 'category_created', serverId: 's-1', category: { id: 'k-1', name: 'Allgemein', position: 0 } },
      'frame',
    ],
    [
      'category_updated',
      { type: 'category_updated', serverId: 's-1', category: { id: 'k-1', name: 'Neu', position: 0 } },
      'frame',
    ],
    ['category_deleted', { type: 'category_deleted', serverId: 's-1', categoryId: 'k-1' }, 'frame'],
    ['channels_reordered', { type: 'channels_reordered', serverId: 's-1' }, 'frame'],
    ['categories_reordered', { type: 'categories_reordered', serverId: 's-1' }, 'frame'],
    ['server_updated', { type: 'server_updated', server: { id: 's-1', name: 'Neu' } }, 'frame'],
    ['event_cancelled', { type: 'event_cancelled', serverId: 's-1', eventId: 'e-1' }, 'frame'],
    ['member_role_updated', { type: 'member_role_updated', serverId: 's-1' }, 'frame'],
    ['channel_updated', { type: 'channel_updated', channel }, channel],
    ['refresh_members', { type: 'refresh_members', serverId: 's-1' }, 's-1'],
  ])('%s', (name, frame, detail) => {
    const { state, socket, sounds } = followChannel('c-1', [message('m-1')]);
    const before = state();
    const events = recordWindowEvents();

    socket.receive(frame);

    expect(events()).toEqual([[name, detail === 'frame' ? frame : detail]]);
    expect(state()).toBe(before);
    expect(sounds()).toEqual([]);
  });

  it('views hear an event while subscribed; afterwards the frame is lost', () => {
    const { socket } = connected();
    const heard: string[] = [];
    const stop = onGatewayEvent('refresh_members', (serverId) => heard.push(serverId));
    const second = vi.fn();
    const stopSecond = onGatewayEvent('refresh_members', second);

    socket.receive({ type: 'refresh_members', serverId: 's-1' });
    stop();
    socket.receive({ type: 'refresh_members', serverId: 's-2' });
    stopSecond();
    socket.receive({ type: 'refresh_members', serverId: 's-3' });

    expect(heard).toEqual(['s-1']);
    expect(second.mock.calls).toEqual([['s-1'], ['s-2']]);
  });

  it('friend_request is re-broadcast and plays "notification"', () => {
    const { socket, sounds } = connected();
    const events = recordWindowEvents();

    socket.receive({ type: 'friend_request', from: 'u-bob' });

    expect(events()).toEqual([['friend_request', { type: 'friend_request', from: 'u-bob' }]]);
    expect(sounds()).toEqual(['notification']);
  });

  it.each(['member_kicked', 'member_banned'])('%s of the signed-in user removes the server', (type) => {
    const { socket } = connected();
    const events = recordWindowEvents();

    socket.receive({ type, serverId: 's-1', memberId: alice.id });

    expect(events()).toEqual([['removed_from_server', { serverId: 's-1', type }]]);
  });

  it('server_deleted removes the server for whoever was in it', () => {
    const { socket } = connected();
    const events = recordWindowEvents();

    socket.receive({ type: 'server_deleted', serverId: 's-1' });

    expect(events()).toEqual([['removed_from_server', { serverId: 's-1', type: 'server_deleted' }]]);
  });

  it.each(['member_kicked', 'member_banned'])('%s of another member changes nothing in the client', (type) => {
    const { state, socket } = followChannel('c-1', [message('m-1')]);
    const before = state();
    const events = recordWindowEvents();

    socket.receive({ type, serverId: 's-1', memberId: 'u-bob' });

    expect(events()).toEqual([]);
    expect(state()).toBe(before);
  });

  it.each([
    { type: 'new_thread_message', threadId: 't-1', message: { id: 'r-1', content: 'Antwort' } },
    { type: 'forum_post_pinned', threadId: 't-1', pinned: true },
    { type: 'forum_post_archived', threadId: 't-1', archived: true },
  ])('$type is left to the forum view on the raw socket', (frame) => {
    const { state, socket } = followChannel('c-1', [message('m-1')]);
    const before = state();
    const events = recordWindowEvents();
    const seenOnSocket = vi.fn();
    socket.addEventListener('message', seenOnSocket);

    socket.receive(frame);

    expect(events()).toEqual([]);
    expect(state()).toBe(before);
    expect(seenOnSocket).toHaveBeenCalledTimes(1);
  });
});
