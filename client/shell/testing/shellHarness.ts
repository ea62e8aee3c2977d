// What the tests of the shell's and the chat's stores share: both stores wired as the main shell wires
// them, with a signed-in gateway, and the clean-up after each test.
import { vi } from 'vitest';
import { createChatStore } from '../../chat/chatStore';
import { gatewayStore } from '../../core/gatewayStore';
import { sessionStore } from '../../core/sessionStore';
import { FakeWebSocket } from '../../core/testing/fakeWebSocket';
import { unreadStore } from '../../core/unreadStore';
import type { Channel } from '../../core/records';
import { createShellStore, type ShellFields } from '../shellStore';

/** A shell store holding `fields` and the chat store beside it, as one mount of the main shell has them. */
export function shellWithChat(fields: Partial<ShellFields> = {}) {
  const store = createShellStore();
  const chat = createChatStore(store);
  store.setState(fields);
  return { store, chat };
}

/** As `shellWithChat`, with an authenticated gateway on a fake socket. */
export function authenticatedShell(fields: Partial<ShellFields> = {}) {
  const stores = shellWithChat(fields);
  gatewayStore.getState().connect('tok-1');
  const socket = FakeWebSocket.latest();
  socket.accept();
  socket.receive({ type: 'auth_success' });
  return { ...stores, socket };
}

/**
 * Lets the loads a test started but did not wait for land, so their answers cannot reach the page-wide
 * stores of the next test. The fake backend answers within one turn of the event loop.
 */
export function settleRequests(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/** Closes the gateway and empties the page-wide stores a test of the shell filled. */
export function resetShellWorld(): void {
  gatewayStore.getState().disconnect();
  unreadStore.getState().reset();
  sessionStore.setState({ token: null, user: null });
  vi.unstubAllGlobals();
}

/** A text channel named like its id, first in its server. */
export function textChannel(id: string, serverId = 's-a'): Channel {
  return { id, server_id: serverId, name: id, type: 'text', position: 0 };
}
