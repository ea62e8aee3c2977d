import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, expect, it } from 'vitest';
import type { RecentDm, Server } from '../core/records';
import { sessionStore } from '../core/sessionStore';
import { recordRequests, type RecordedRequest } from '../core/testing/fakeBackend';
import { FakeWebSocket } from '../core/testing/fakeWebSocket';
import { layoutStore } from '../settings/layoutStore';
import type { Friendship } from './friendRequests';
import { MainShell } from './MainShell';
import { resetShellWorld, settleRequests, textChannel } from './testing/shellHarness';

const server: Server = { id: 's-1', name: 'Alpha', owner_id: 'u-other' };
const recentWithBob: RecentDm = {
  other_id: 'u-bob',
  username: 'bob',
  avatar: null,
  last_message: 'Hallo',
  last_message_at: '2026-12-01T10:00:00Z',
  last_sender_id: 'u-bob',
};
const cleo: Friendship = { id: 'f-cleo', other_id: 'u-cleo', username: 'cleo', status: 'accepted' };

let requests: RecordedRequest[];
let restore: () => void;

beforeEach(() => {
  FakeWebSocket.install();
  sessionStore.setState({ token: 'tok-1', user: { id: 'u-me', username: 'alice' } });
  ({ requests, restore } = recordRequests((request) => {
    switch (request.url) {
      case '/servers':
        return { status: 200, data: [server] };
      case '/servers/s-1/channels':
        return { status: 200, data: { channels: [textChannel('allgemein', 's-1')], categories: [] } };
      case '/dms/recent':
        return { status: 200, data: [recentWithBob] };
      case '/friends':
        return { status: 200, data: [cleo] };
      case '/users':
        return {
          status: 200,
          data: [
            { id: 'u-me', username: 'alice' },
            { id: 'u-bob', username: 'bob' },
            { id: 'u-dave', username: 'dave' },
          ],
        };
      default:
        return { status: 200, data: [] };
    }
  }));
});

afterEach(async () => {
  await settleRequests();
  restore();
  resetShellWorld();
  layoutStore.getState().reset();
});

async function renderShell() {
  render(
    <MemoryRouter>
      <MainShell />
    </MemoryRouter>,
  );
  const socket = FakeWebSocket.latest();
  act(() => {
    socket.accept();
    socket.receive({ type: 'auth_success' });
  });
  await screen.findByRole('button', { name: 'Alpha' });
  await act(() => settleRequests());
  requests.length = 0;
}

const seen = () => requests.map((request) => `${request.method} ${request.url}`);
const sidebar = () => document.querySelector<HTMLElement>('.sidebar')!;

it('👋 opens the friends dialog and loads the friends; Escape closes it', async () => {
  await renderShell();

  await userEvent.click(screen.getByTitle('Freunde'));

  const dialog = await screen.findByRole('dialog', { name: 'Freunde' });
  expect(seen()).toEqual(['GET /friends']);
  expect(await within(dialog).findByText('Alle Freunde — 1')).toBeInTheDocument();

  await userEvent.keyboard('{Escape}');
  expect(screen.queryByRole('dialog', { name: 'Freunde' })).toBeNull();
});

it("the friends dialog's 💬 opens the conversation beside the open server and shows the conversations", async () => {
  await renderShell();
  await userEvent.click(screen.getByRole('button', { name: 'Alpha' }));
  await within(sidebar()).findByText('allgemein');
  await userEvent.click(screen.getByTitle('Freunde'));

  await userEvent.click(await screen.findByRole('button', { name: 'Nachricht an cleo' }));

  expect(screen.queryByRole('dialog', { name: 'Freunde' })).toBeNull();
  expect(await within(sidebar()).findByText('Direktnachrichten')).toBeInTheDocument();
  expect(within(sidebar()).queryByText('allgemein')).toBeNull();
  // The conversation is put at the top of the list until the next load.
  const names = [...sidebar().querySelectorAll('.dm-entry-name')].map((name) => name.textContent);
  expect(names).toEqual(['cleo', 'bob']);
  expect(await screen.findByRole('textbox', { name: 'Nachricht an @cleo' })).toBeInTheDocument();
});

it('the conversations tab shows the recent conversations; ✏️ starts a new one with a loaded user', async () => {
  await renderShell();
  await userEvent.click(screen.getByTitle('Direktnachrichten'));

  expect(await within(sidebar()).findByText('Hallo')).toBeInTheDocument();
  requests.length = 0;

  await userEvent.click(within(sidebar()).getByRole('button', { name: 'Neue Nachricht' }));
  const dialog = await screen.findByRole('dialog', { name: 'Neue Nachricht' });
  expect(seen()).toEqual(['GET /users']);

  await userEvent.click(await within(dialog).findByRole('button', { name: 'dave' }));

  expect(screen.queryByRole('dialog', { name: 'Neue Nachricht' })).toBeNull();
  expect(await screen.findByRole('textbox', { name: 'Nachricht an @dave' })).toBeInTheDocument();
  expect(sidebar().querySelector('[aria-current="true"]')).toHaveTextContent('dave');
});

it('with the sidebar on the right, the conversations tab lists all users to write to', async () => {
  layoutStore.getState().set('sidebarPosition', 'right');
  await renderShell();

  await userEvent.click(screen.getByTitle('Direktnachrichten'));

  const list = await within(sidebar()).findByRole('list', { name: 'Nutzer' });
  expect(within(sidebar()).getByRole('textbox', { name: 'Nutzer suchen...' })).toBeInTheDocument();
  expect([...list.querySelectorAll('.dm-entry-name')].map((name) => name.textContent)).toEqual(['bob', 'dave']);
});
