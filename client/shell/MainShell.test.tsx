import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createElement } from 'react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import type * as ChannelListModule from '../chat/ChannelList';
import type * as MessageListModule from '../chat/messages/MessageList';
import { REJOIN_DELAY_MS } from '../core/gatewayStore';
import type { Server } from '../core/records';
import { sessionStore } from '../core/sessionStore';
import { recordRequests } from '../core/testing/fakeBackend';
import { FakeWebSocket } from '../core/testing/fakeWebSocket';
import { MainShell } from './MainShell';
import { resetShellWorld, settleRequests, textChannel } from './testing/shellHarness';
import type * as TopBarModule from './TopBar';

// Each view below counts its renders, then renders as it would.
const renders = vi.hoisted(() => ({ topBar: 0, channelList: 0, messageList: 0 }));
vi.mock('./TopBar', async (importOriginal) => {
  const real = await importOriginal<typeof TopBarModule>();
  function TopBar(props: Parameters<typeof real.TopBar>[0]) {
    renders.topBar++;
    return createElement(real.TopBar, props);
  }
  return { ...real, TopBar };
});
vi.mock('../chat/ChannelList', async (importOriginal) => {
  const real = await importOriginal<typeof ChannelListModule>();
  function ChannelList(props: Parameters<typeof real.ChannelList>[0]) {
    renders.channelList++;
    return createElement(real.ChannelList, props);
  }
  return { ...real, ChannelList };
});
vi.mock('../chat/messages/MessageList', async (importOriginal) => {
  const real = await importOriginal<typeof MessageListModule>();
  function MessageList(props: Parameters<typeof real.MessageList>[0]) {
    renders.messageList++;
    return createElement(real.MessageList, props);
  }
  return { ...real, MessageList };
});

const server: Server = { id: 's-1', name: 'Alpha', owner_id: 'u-other' };
let restore: () => void;

beforeEach(() => {
  FakeWebSocket.install();
  sessionStore.setState({ token: 'tok-1', user: { id: 'u-me', username: 'alice' } });
  ({ restore } = recordRequests((request) =>
    request.url === '/servers'
      ? { status: 200, data: [server] }
      : request.url === '/servers/s-1/channels'
        ? { status: 200, data: { channels: [textChannel('allgemein', 's-1')], categories: [] } }
        : { status: 200, data: [] },
  ));
});

afterEach(async () => {
  await settleRequests();
  restore();
  resetShellWorld();
});

it('a keystroke in the composer renders the composer only, not the top bar, channel list or message list', async () => {
  render(createElement(MemoryRouter, null, createElement(MainShell)));
  const socket = FakeWebSocket.latest();
  act(() => {
    socket.accept();
    socket.receive({ type: 'auth_success' });
  });
  // The gateway's own re-join after signing in renders the list once more; it is over before the count.
  await act(() => new Promise((resolve) => setTimeout(resolve, REJOIN_DELAY_MS)));
  await userEvent.click(await screen.findByRole('button', { name: 'Alpha' }));
  await userEvent.click(await screen.findByText('allgemein'));
  const input = await screen.findByRole('textbox', { name: 'Nachricht in #allgemein' });
  await settleRequests();
  const before = { ...renders };
  expect(before.topBar * before.channelList * before.messageList).toBeGreaterThan(0);

  await userEvent.type(input, 'Hallo');

  expect(input).toHaveValue('Hallo');
  expect(socket.frames().filter((frame) => frame.type === 'typing')).toHaveLength(5);
  expect(renders).toEqual(before);
});

it('the top bar offers the server discovery once, with a server open or not, and it opens the discovery', async () => {
  render(createElement(MemoryRouter, null, createElement(MainShell)));
  const socket = FakeWebSocket.latest();
  act(() => {
    socket.accept();
    socket.receive({ type: 'auth_success' });
  });
  const alpha = await screen.findByRole('button', { name: 'Alpha' });
  expect(screen.getAllByTitle('Server entdecken')).toHaveLength(1);

  await userEvent.click(alpha);
  await userEvent.click(await screen.findByText('allgemein'));
  expect(screen.getAllByTitle('Server entdecken')).toHaveLength(1);

  await userEvent.click(screen.getByTitle('Server entdecken'));
  expect(await screen.findByRole('heading', { name: 'Server entdecken' })).toBeInTheDocument();
});
