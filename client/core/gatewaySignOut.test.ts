import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { gatewayStore } from './gatewayStore';
import { sessionStore } from './sessionStore';
import { FakeWebSocket } from './testing/fakeWebSocket';
import { alice } from './testing/gatewayHarness';

beforeEach(() => {
  vi.useFakeTimers();
  FakeWebSocket.install();
});

afterEach(() => {
  gatewayStore.getState().disconnect();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('the page gateway at sign-out', () => {
  it('closes for good: no socket of the old session stays open and no reconnect fires', () => {
    sessionStore.getState().login('tok-old', alice);
    gatewayStore.getState().connect('tok-old');
    const socket = FakeWebSocket.latest();
    socket.accept();
    socket.receive({ type: 'auth_success' });
    gatewayStore.getState().joinChannel('c-1');

    sessionStore.getState().logout();
    vi.advanceTimersByTime(60_000);

    expect(socket.readyState).toBe(FakeWebSocket.CLOSED);
    expect(FakeWebSocket.instances).toHaveLength(1);
    expect(gatewayStore.getState()).toMatchObject({ socket: null, authenticated: false, currentChannel: null });
  });

  it('the next sign-in opens a fresh connection with its own token', () => {
    sessionStore.getState().login('tok-old', alice);
    gatewayStore.getState().connect('tok-old');
    FakeWebSocket.latest().drop(); // a reconnect with the old token is now pending
    sessionStore.getState().logout();

    sessionStore.getState().login('tok-new', { id: 'u-bob', username: 'bob' });
    gatewayStore.getState().connect('tok-new');
    FakeWebSocket.latest().accept();
    vi.advanceTimersByTime(60_000);

    const auths = FakeWebSocket.instances.flatMap((socket) => socket.frames());
    expect(auths).toEqual([{ type: 'auth', token: 'tok-new' }]);
    expect(FakeWebSocket.instances).toHaveLength(2);
  });
});
