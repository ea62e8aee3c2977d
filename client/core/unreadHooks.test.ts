import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createGatewayStore } from './gatewayStore';
import { FakeWebSocket } from './testing/fakeWebSocket';
import { alice, authenticate, message } from './testing/gatewayHarness';
import { sessionStore } from './sessionStore';
import { registerUnreadHooks, silentUnreadHooks, unreadHooks, type UnreadHooks } from './unreadHooks';
import { startUnreadTracking, unreadStore } from './unreadStore';

beforeEach(() => {
  vi.useFakeTimers();
  FakeWebSocket.install();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function recordingHooks(): UnreadHooks & { calls: string[] } {
  const calls: string[] = [];
  return {
    calls,
    addUnreadChannel: (channelId) => calls.push(`unread ${channelId}`),
    addMention: (channelId) => calls.push(`mention ${channelId}`),
    addUnreadDm: (senderId) => calls.push(`dm ${senderId}`),
    clearUnreadChannel: (channelId) => calls.push(`clear ${channelId}`),
    clearUnreadDm: (userId) => calls.push(`clear dm ${userId}`),
    wantsNotificationSound: () => true,
    playSound: (sound) => calls.push(`sound ${sound}`),
  };
}

describe('the unread registration point', () => {
  it('a store without its own hooks calls whatever is registered at the moment', () => {
    const store = createGatewayStore({
      gatewayUrl: 'ws://gateway.test/ws',
      session: { getState: () => ({ user: alice }) },
    });
    const socket = authenticate(() => store.getState());
    vi.advanceTimersByTime(500);

    // Nothing registered: the gateway works on its own.
    socket.receive({ type: 'new_message', message: message('m-1', 'c-2') });

    const hooks = recordingHooks();
    const unregister = registerUnreadHooks(hooks);
    store.getState().joinChannel('c-1');
    socket.receive({ type: 'new_message', message: message('m-2', 'c-2') });
    socket.receive({ type: 'mention', channelId: 'c-3', message: message('m-3', 'c-3') });
    unregister();
    socket.receive({ type: 'new_message', message: message('m-4', 'c-2') });

    expect(hooks.calls).toEqual(['clear c-1', 'unread c-2', 'sound notification', 'mention c-3']);
  });

  it('removing an older registration keeps a newer one; removing the current one goes back to silence', () => {
    const first = recordingHooks();
    const second = recordingHooks();
    const removeFirst = registerUnreadHooks(first);
    const removeSecond = registerUnreadHooks(second);

    removeFirst();
    expect(unreadHooks()).toBe(second);
    removeSecond();
    expect(unreadHooks()).toBe(silentUnreadHooks);
  });

  it('the default asks for no notification sound', () => {
    expect(unreadHooks()).toBe(silentUnreadHooks);
    expect(silentUnreadHooks.wantsNotificationSound('c-1', message('m-1'), 'alice')).toBe(false);
  });
});

describe("start-up of the page's unread state", () => {
  it('loading the unread state registers nothing; starting it does, and stopping it undoes that', () => {
    expect(unreadHooks()).toBe(silentUnreadHooks);

    const stop = startUnreadTracking();
    unreadHooks().addUnreadChannel('c-1', message('m-1', 'c-1'), 'alice');
    expect(unreadStore.getState().unreadChannels.get('c-1')).toBe(1);
    sessionStore.getState().login('tok-1', alice);
    sessionStore.getState().logout();
    expect(unreadStore.getState().unreadChannels.size).toBe(0);

    stop();
    expect(unreadHooks()).toBe(silentUnreadHooks);
    unreadStore
      .getState()
      .addUnreadDm('u-bob', { ...message('d-1'), sender_id: 'u-bob', receiver_id: alice.id, attachments: null });
    sessionStore.getState().logout();
    expect(unreadStore.getState().unreadDms.size).toBe(1);
    unreadStore.getState().reset();
  });
});
