import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createGatewayStore } from './gatewayStore';
import { FakeWebSocket } from './testing/fakeWebSocket';
import { alice, authenticate, message } from './testing/gatewayHarness';
import { registerUnreadHooks, silentUnreadHooks, unreadHooks, type UnreadHooks } from './unreadHooks';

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
