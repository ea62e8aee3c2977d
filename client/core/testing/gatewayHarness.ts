import { vi } from 'vitest';
import { createGatewayStore, type GatewayState } from '../gatewayStore';
import type { DirectMessage, Message, User } from '../records';
import type { GatewaySound, UnreadHooks } from '../unreadHooks';
import { FakeWebSocket } from './fakeWebSocket';

export const GATEWAY_URL = 'ws://gateway.test/ws';
export const alice: User = { id: 'u-alice', username: 'alice', status: 'online' };

/** A gateway store of its own with a recording unread state and a settable signed-in user. */
export function createHarness(user: User | null = alice) {
  const session = { user };
  const hooks = {
    addUnreadChannel: vi.fn<UnreadHooks['addUnreadChannel']>(),
    addMention: vi.fn<UnreadHooks['addMention']>(),
    addUnreadDm: vi.fn<UnreadHooks['addUnreadDm']>(),
    clearUnreadChannel: vi.fn<UnreadHooks['clearUnreadChannel']>(),
    clearUnreadDm: vi.fn<UnreadHooks['clearUnreadDm']>(),
    wantsNotificationSound: vi.fn<UnreadHooks['wantsNotificationSound']>(() => true),
    playSound: vi.fn<UnreadHooks['playSound']>(),
  } satisfies UnreadHooks;
  const store = createGatewayStore({
    gatewayUrl: GATEWAY_URL,
    session: { getState: () => session },
    unread: () => hooks,
  });
  return {
    store,
    hooks,
    session,
    state: () => store.getState(),
    sounds: (): GatewaySound[] => hooks.playSound.mock.calls.map(([sound]) => sound),
  };
}

/** Connects, lets the backend accept the socket and answer "auth_success". */
export function authenticate(state: () => GatewayState, token = 'tok-1'): FakeWebSocket {
  state().connect(token);
  const socket = FakeWebSocket.latest();
  socket.accept();
  socket.receive({ type: 'auth_success' });
  return socket;
}

/** The window events dispatched while the spy is in place, as [name, detail]. */
export function recordWindowEvents(): () => [string, unknown][] {
  const spy = vi.spyOn(window, 'dispatchEvent');
  return () =>
    spy.mock.calls.map(([event]) => [event.type, event instanceof CustomEvent ? (event.detail as unknown) : undefined]);
}

export function message(id: string, channelId = 'c-1', fields: Partial<Message> = {}): Message {
  return {
    id,
    channel_id: channelId,
    user_id: 'u-bob',
    username: 'bob',
    content: `Nachricht ${id}`,
    created_at: '2025-03-01T10:00:00Z',
    pinned: false,
    reactions: [],
    poll: null,
    ...fields,
  };
}

export function directMessage(id: string, senderId: string, receiverId: string, fields: Partial<DirectMessage> = {}) {
  return {
    id,
    sender_id: senderId,
    receiver_id: receiverId,
    username: senderId === alice.id ? 'alice' : 'bob',
    content: `DM ${id}`,
    created_at: '2025-03-01T10:00:00Z',
    attachment: null,
    ...fields,
  } satisfies DirectMessage;
}
