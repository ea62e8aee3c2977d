import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { GatewayState } from './gatewayStore';
import { FakeWebSocket } from './testing/fakeWebSocket';
import {
  alice,
  authenticate,
  createHarness,
  directMessage,
  GATEWAY_URL,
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

describe('connecting', () => {
  it('opens the gateway, sends "auth" first and walks through the connection states', () => {
    const { state } = createHarness();
    expect(state()).toMatchObject({ socket: null, authenticated: false, connection: 'closed' });

    state().connect('tok-1');
    const socket = FakeWebSocket.latest();
    expect(socket.url).toBe(GATEWAY_URL);
    expect(state()).toMatchObject({ socket, authenticated: false, connection: 'connecting' });

    socket.accept();
    expect(socket.frames()).toEqual([{ type: 'auth', token: 'tok-1' }]);
    expect(state()).toMatchObject({ authenticated: false, connection: 'open' });

    socket.receive({ type: 'auth_success' });
    expect(state()).toMatchObject({ socket, authenticated: true, connection: 'authenticated' });
  });

  it.each([
    ['still connecting', (_socket: FakeWebSocket) => {}],
    ['open', (socket: FakeWebSocket) => socket.accept()],
    ['authenticated', (socket: FakeWebSocket) => (socket.accept(), socket.receive({ type: 'auth_success' }))],
  ])('a second connect while the socket is %s opens nothing', (_name, advance) => {
    const { state } = createHarness();
    state().connect('tok-1');
    advance(FakeWebSocket.latest());

    state().connect('tok-1');
    state().connect('tok-2');

    expect(FakeWebSocket.instances).toHaveLength(1);
  });

  it('a socket that cannot even be created counts as closed and is retried', () => {
    const { state } = createHarness();
    vi.stubGlobal(
      'WebSocket',
      class {
        constructor() {
          throw new SyntaxError('bad address');
        }
      },
    );
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});

    state().connect('tok-1');
    expect(state()).toMatchObject({ socket: null, connection: 'closed' });
    expect(logged).toHaveBeenCalled();

    FakeWebSocket.install();
    vi.advanceTimersByTime(3000);
    expect(FakeWebSocket.instances).toHaveLength(1);
  });
});

describe('closing and reconnecting', () => {
  it('a close keeps the chat state and reconnects with the same token 3000 ms later', () => {
    const { state } = createHarness();
    const socket = authenticate(state, 'tok-7');
    state().joinChannel('c-1');
    socket.receive({ type: 'message_history', messages: [message('m-1')] });
    socket.receive({ type: 'online_users_list', users: [{ id: 'u-bob', username: 'bob' }] });
    socket.receive({ type: 'voice_state_update', userId: 'u-bob', channelId: 'v-1', action: 'join' });

    socket.drop();

    expect(state()).toMatchObject({ socket: null, authenticated: false, connection: 'closed', currentChannel: 'c-1' });
    expect(state().messages.map((m) => m.id)).toEqual(['m-1']);
    expect(state().onlineUsers.has('u-bob')).toBe(true);
    expect(state().voiceStates.get('u-bob')).toBe('v-1');

    vi.advanceTimersByTime(2999);
    expect(FakeWebSocket.instances).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(FakeWebSocket.instances).toHaveLength(2);
    FakeWebSocket.latest().accept();
    expect(FakeWebSocket.latest().frames()).toEqual([{ type: 'auth', token: 'tok-7' }]);
  });

  it('retries every 3000 ms without limit while the backend keeps refusing', () => {
    const { state } = createHarness();
    state().connect('tok-1');

    for (let attempt = 1; attempt <= 25; attempt++) {
      expect(FakeWebSocket.instances).toHaveLength(attempt);
      FakeWebSocket.latest().drop();
      vi.advanceTimersByTime(3000);
    }
    expect(FakeWebSocket.instances).toHaveLength(26);
  });

  it('a close for a reason of policy is told once; its retries stay quiet until a connection succeeds', () => {
    const events = recordWindowEvents();
    const refusals = () => events().filter(([type]) => type === 'connection_refused');
    const reason = 'Zu viele offene Verbindungen. Schließe ein anderes Fenster oder Gerät.';
    const { state } = createHarness();
    state().connect('tok-1');
    for (let attempt = 1; attempt <= 3; attempt++) {
      FakeWebSocket.latest().accept();
      FakeWebSocket.latest().closeWith(1008, reason);
      vi.advanceTimersByTime(3000);
    }
    expect(refusals()).toEqual([['connection_refused', { reason }]]);
    // An ordinary drop tells nothing.
    FakeWebSocket.latest().closeWith(1006, '');
    vi.advanceTimersByTime(3000);
    expect(refusals()).toHaveLength(1);

    FakeWebSocket.latest().accept();
    FakeWebSocket.latest().receive({ type: 'auth_success' });
    FakeWebSocket.latest().closeWith(1008, reason);
    expect(refusals()).toHaveLength(2);
  });

  it('after a reconnect the followed channel is joined again 500 ms after "auth_success", naming the newest message held', () => {
    const { state, hooks } = createHarness();
    const first = authenticate(state);
    state().joinChannel('c-1');
    first.receive({ type: 'message_history', messages: [message('m-1'), message('m-2')] });
    first.drop();
    vi.advanceTimersByTime(3000);

    const second = FakeWebSocket.latest();
    second.accept();
    second.receive({ type: 'auth_success' });
    vi.advanceTimersByTime(499);
    expect(second.frames()).toEqual([{ type: 'auth', token: 'tok-1' }]);
    vi.advanceTimersByTime(1);
    expect(second.frames()).toEqual([
      { type: 'auth', token: 'tok-1' },
      { type: 'join_channel', channelId: 'c-1', afterMessageId: 'm-2' },
    ]);
    // Re-joining the same channel keeps what is held; what was missed adds to it.
    expect(state().messages.map((m) => m.id)).toEqual(['m-1', 'm-2']);
    expect(hooks.clearUnreadChannel).toHaveBeenLastCalledWith('c-1');

    second.receive({ type: 'message_history', afterMessageId: 'm-2', messages: [message('m-3')] });
    expect(state().messages.map((m) => m.id)).toEqual(['m-1', 'm-2', 'm-3']);
    expect(state().olderMissed).toBe(false);

    // After too long an absence the newest history replaces the list, and the store knows older ones were missed.
    second.drop();
    vi.advanceTimersByTime(3000);
    const third = FakeWebSocket.latest();
    third.accept();
    third.receive({ type: 'auth_success' });
    vi.advanceTimersByTime(500);
    expect(third.frames().at(-1)).toEqual({ type: 'join_channel', channelId: 'c-1', afterMessageId: 'm-3' });
    third.receive({ type: 'message_history', olderMissed: true, messages: [message('m-9'), message('m-10')] });
    expect(state().messages.map((m) => m.id)).toEqual(['m-9', 'm-10']);
    expect(state().olderMissed).toBe(true);
    // Another channel starts afresh.
    state().joinChannel('c-2');
    expect(state().olderMissed).toBe(false);
  });

  it('a message sent right after reconnecting joins first, and the re-join is not sent twice', () => {
    const { state } = createHarness();
    const first = authenticate(state);
    state().joinChannel('c-1');
    first.receive({ type: 'message_history', messages: [message('m-1')] });
    first.drop();
    vi.advanceTimersByTime(3000);
    const second = FakeWebSocket.latest();
    second.accept();
    second.receive({ type: 'auth_success' });

    expect(state().sendMessage('Sofort')).toBe(true);
    vi.advanceTimersByTime(500);

    expect(second.frames().slice(1)).toEqual([
      { type: 'join_channel', channelId: 'c-1', afterMessageId: 'm-1' },
      { type: 'send_message', content: 'Sofort', replyTo: null, attachment: null },
    ]);
  });

  it('a join made right after reconnecting stands for the re-join, which is then not sent', () => {
    const { state } = createHarness();
    const first = authenticate(state);
    state().joinChannel('c-1');
    first.drop();
    vi.advanceTimersByTime(3000);
    const second = FakeWebSocket.latest();
    second.accept();
    second.receive({ type: 'auth_success' });

    state().joinChannel('c-2');
    vi.advanceTimersByTime(500);
    state().sendMessage('Hier');

    expect(second.frames().slice(1)).toEqual([
      { type: 'join_channel', channelId: 'c-2' },
      { type: 'send_message', content: 'Hier', replyTo: null, attachment: null },
    ]);
  });

  it('a followed conversation is joined again the same way', () => {
    const { state } = createHarness();
    // With nothing followed, "auth_success" joins nothing.
    authenticate(state).drop();
    vi.advanceTimersByTime(3000);
    const second = FakeWebSocket.latest();
    second.accept();
    second.receive({ type: 'auth_success' });
    vi.advanceTimersByTime(500);
    expect(second.frames()).toEqual([{ type: 'auth', token: 'tok-1' }]);

    state().joinDm('u-bob');
    second.drop();
    vi.advanceTimersByTime(3000);
    const third = FakeWebSocket.latest();
    third.accept();
    third.receive({ type: 'auth_success' });
    vi.advanceTimersByTime(500);
    // Nothing was held, so nothing is named.
    expect(third.frames().slice(1)).toEqual([{ type: 'join_dm', targetUserId: 'u-bob' }]);

    third.receive({ type: 'dm_history', messages: [directMessage('d-1', 'u-bob', alice.id)] });
    third.drop();
    vi.advanceTimersByTime(3000);
    const fourth = FakeWebSocket.latest();
    fourth.accept();
    fourth.receive({ type: 'auth_success' });
    vi.advanceTimersByTime(500);
    expect(fourth.frames().slice(1)).toEqual([{ type: 'join_dm', targetUserId: 'u-bob', afterMessageId: 'd-1' }]);
    fourth.receive({
      type: 'dm_history',
      afterMessageId: 'd-1',
      messages: [directMessage('d-1', 'u-bob', alice.id), directMessage('d-2', alice.id, 'u-bob')],
    });
    expect(state().dmMessages.map((m) => m.id)).toEqual(['d-1', 'd-2']);
  });
});

describe('reconnecting', () => {
  it('is off while the first connection is made and on from a lost one until the next auth_success', () => {
    const { state } = createHarness();
    state().connect('tok-1');
    expect(state().reconnecting).toBe(false);
    FakeWebSocket.latest().accept();
    FakeWebSocket.latest().receive({ type: 'auth_success' });
    expect(state().reconnecting).toBe(false);

    FakeWebSocket.latest().drop();
    expect(state().reconnecting).toBe(true);
    // Every failed try keeps it on, also the socket that opens but is not yet signed in.
    vi.advanceTimersByTime(3000);
    FakeWebSocket.latest().drop();
    expect(state().reconnecting).toBe(true);
    vi.advanceTimersByTime(3000);
    FakeWebSocket.latest().accept();
    expect(state()).toMatchObject({ connection: 'open', reconnecting: true });

    FakeWebSocket.latest().receive({ type: 'auth_success' });
    expect(state()).toMatchObject({ connection: 'authenticated', reconnecting: false });
  });

  it('a first connection that fails counts as lost; a sign-out after it ends the reconnecting', () => {
    const { state } = createHarness();
    state().connect('tok-1');
    FakeWebSocket.latest().drop();
    expect(state().reconnecting).toBe(true);
    state().disconnect();
    expect(state().reconnecting).toBe(false);
  });

  it('a session ended by the backend is no reconnect', () => {
    const { state } = createHarness();
    const socket = authenticate(state);
    socket.closeWith(4001, 'Deine Sitzung wurde beendet. Bitte melde dich erneut an.');
    expect(state().reconnecting).toBe(false);
  });
});

describe('sent or not', () => {
  it('sendMessage and sendDm answer whether the frame went out', () => {
    const { state } = createHarness();
    const socket = authenticate(state);
    expect(state().sendMessage('ohne Kanal')).toBe(false);
    state().joinChannel('c-1');
    expect(state().sendMessage('Hallo')).toBe(true);
    state().joinDm('u-bob');
    expect(state().sendDm('Hallo')).toBe(true);
    socket.drop();
    expect(state().sendDm('weg')).toBe(false);
    state().joinChannel('c-1');
    expect(state().sendMessage('weg')).toBe(false);
  });
});

describe('refused operations', () => {
  const operations: [string, (state: GatewayState) => void][] = [
    ['joinChannel', (s) => s.joinChannel('c-2')],
    ['joinDm', (s) => s.joinDm('u-bob')],
    ['sendMessage', (s) => s.sendMessage('Hallo')],
    ['sendPoll', (s) => s.sendPoll('Pizza?', ['Ja', 'Nein'])],
    ['editMessage', (s) => s.editMessage('m-1', 'neu')],
    ['deleteMessage', (s) => s.deleteMessage('m-1')],
    ['sendTyping', (s) => s.sendTyping()],
    ['broadcastVoiceJoin', (s) => s.broadcastVoiceJoin('v-2')],
    ['broadcastVoiceLeave', (s) => s.broadcastVoiceLeave()],
  ];

  it.each(operations)(
    '%s sends nothing and changes nothing while the connection is not authenticated',
    (_name, run) => {
      const { state, sounds, hooks } = createHarness();
      const first = authenticate(state);
      state().joinChannel('c-1');
      state().broadcastVoiceJoin('v-1');
      first.drop();
      const soundsBefore = sounds().length;
      const before = state();

      run(state()); // closed
      vi.advanceTimersByTime(3000);
      const second = FakeWebSocket.latest();
      run(state()); // connecting
      second.accept();
      run(state()); // open, not authenticated

      expect(second.frames()).toEqual([{ type: 'auth', token: 'tok-1' }]);
      expect(state()).toMatchObject({
        currentChannel: before.currentChannel,
        currentDmWith: before.currentDmWith,
        messages: before.messages,
        myVoiceChannelId: 'v-1',
      });
      expect(sounds()).toHaveLength(soundsBefore);
      expect(hooks.clearUnreadDm).not.toHaveBeenCalled();
    },
  );

  it('sendDm is refused the same way', () => {
    const { state } = createHarness();
    const first = authenticate(state);
    state().joinDm('u-bob');
    first.drop();
    vi.advanceTimersByTime(3000);
    const second = FakeWebSocket.latest();
    second.accept();

    state().sendDm('Hallo');

    expect(second.frames()).toEqual([{ type: 'auth', token: 'tok-1' }]);
  });
});

describe('disconnect', () => {
  it('closes the socket for good and empties the store', () => {
    const { state } = createHarness();
    const socket = authenticate(state);
    state().joinChannel('c-1');
    socket.receive({ type: 'message_history', messages: [message('m-1')] });
    socket.receive({ type: 'typing', userId: 'u-bob', username: 'bob', dm: false });
    state().broadcastVoiceJoin('v-1');

    state().disconnect();
    vi.advanceTimersByTime(60_000);

    expect(socket.readyState).toBe(FakeWebSocket.CLOSED);
    expect(FakeWebSocket.instances).toHaveLength(1);
    expect(state()).toMatchObject({
      socket: null,
      authenticated: false,
      connection: 'closed',
      currentChannel: null,
      currentDmWith: null,
      messages: [],
      dmMessages: [],
      myVoiceChannelId: null,
    });
    expect(state().typingUsers.size + state().onlineUsers.size + state().voiceStates.size).toBe(0);
  });

  it.each([
    ['while connecting', () => {}],
    ['while a reconnect is pending', (socket: FakeWebSocket) => (socket.accept(), socket.drop())],
    [
      'while a re-join is pending',
      (socket: FakeWebSocket) => (socket.accept(), socket.receive({ type: 'auth_success' })),
    ],
  ])('no socket and no timer of the old session survives %s', (_name, advance) => {
    const { state } = createHarness();
    state().connect('tok-old');
    const socket = FakeWebSocket.latest();
    advance(socket);

    state().disconnect();
    vi.advanceTimersByTime(60_000);

    expect(FakeWebSocket.instances).toHaveLength(1);
    expect(socket.readyState).toBe(FakeWebSocket.CLOSED);
    expect(socket.frames().filter((frame) => frame.type !== 'auth')).toEqual([]);
    expect(state().socket).toBeNull();
  });

  it('a late close or frame of the old socket does not touch the next session', () => {
    const { state } = createHarness();
    const old = authenticate(state, 'tok-old');
    state().disconnect();

    state().connect('tok-new');
    const fresh = FakeWebSocket.latest();
    old.receive({ type: 'auth_success' });
    old.receive({ type: 'message_history', messages: [message('m-old')] });
    vi.advanceTimersByTime(0); // the old socket's close event arrives now
    fresh.accept();

    expect(state()).toMatchObject({ socket: fresh, connection: 'open', authenticated: false, messages: [] });
    expect(fresh.frames()).toEqual([{ type: 'auth', token: 'tok-new' }]);
    vi.advanceTimersByTime(60_000);
    expect(FakeWebSocket.instances).toHaveLength(2);
  });
});

describe('frames the store cannot use', () => {
  it.each([
    ['text that is not JSON', 'not json {'],
    ['JSON that is not an object', '[1, 2, 3]'],
    ['JSON null', 'null'],
    ['object without a type', '{"messages": []}'],
    ['type that is not a string', '{"type": 7}'],
    ['unknown type', '{"type": "gift_received", "messages": []}'],
    ['inherited object key as type', '{"type": "toString"}'],
    ['known type with a malformed body', '{"type": "message_history", "messages": "none"}'],
    ['new message without a record', '{"type": "new_message", "message": 3}'],
  ])('%s is ignored and the connection keeps working', (_name, text) => {
    const { state } = createHarness();
    const socket = authenticate(state);
    state().joinChannel('c-1');
    socket.receive({ type: 'message_history', messages: [message('m-1')] });
    const before = state();

    socket.receive(text);

    expect(state()).toBe(before);
    socket.receive({ type: 'new_message', message: message('m-2') });
    expect(state().messages.map((m) => m.id)).toEqual(['m-1', 'm-2']);
    expect(state().socket).toBe(socket);
  });
});
