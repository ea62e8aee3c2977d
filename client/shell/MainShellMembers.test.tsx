import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, expect, it } from 'vitest';
import type { Member, Role, Server } from '../core/records';
import { sessionStore } from '../core/sessionStore';
import { recordRequests, type RecordedRequest } from '../core/testing/fakeBackend';
import { FakeWebSocket } from '../core/testing/fakeWebSocket';
import { layoutStore, type PanelPosition } from '../settings/layoutStore';
import { MainShell } from './MainShell';
import { resetShellWorld, settleRequests, textChannel } from './testing/shellHarness';

const everyone: Role = { id: 'r-all', name: 'everyone', color: '#99aab5', position: 0 };
const admin: Role = { id: 'r-admin', name: 'Admin', color: '#ef4444', position: 30 };
const server: Server = { id: 's-1', name: 'Alpha', owner_id: 'u-me' };
const me: Member = { id: 'u-me', username: 'alice', roles: [everyone] };
const bob: Member = { id: 'u-bob', username: 'bob', roles: [everyone] };

let members: Member[];
let requests: RecordedRequest[];
let restore: () => void;

beforeEach(() => {
  FakeWebSocket.install();
  sessionStore.setState({ token: 'tok-1', user: { id: 'u-me', username: 'alice' } });
  members = [me, bob];
  ({ requests, restore } = recordRequests((request) => {
    if (request.url === '/servers') return { status: 200, data: [server] };
    if (request.url === '/servers/s-1/channels')
      return { status: 200, data: { channels: [textChannel('allgemein', 's-1')], categories: [] } };
    if (request.url === '/servers/s-1/members') return { status: 200, data: members };
    if (request.url === '/servers/s-1/roles') return { status: 200, data: [everyone, admin] };
    if (request.url === '/users/u-bob/profile') return { status: 200, data: bob };
    if (request.url === '/servers/s-1/members/u-bob/roles/r-admin') {
      members = [me, { ...bob, roles: [everyone, admin] }];
      return { status: 200, data: { success: true } };
    }
    return { status: 200, data: [] };
  }));
});

afterEach(async () => {
  await settleRequests();
  restore();
  resetShellWorld();
  layoutStore.getState().reset();
});

async function openServer() {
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
  await userEvent.click(await screen.findByRole('button', { name: 'Alpha' }));
  await screen.findByText('MITGLIEDER — 2');
  return socket;
}

const panel = () => screen.queryByRole('complementary', { name: 'Mitglieder' });
const memberEntry = (name: string) => within(panel()!).getByText(name).closest('button')!;
const membersLoaded = () => requests.filter((request) => request.url === '/servers/s-1/members').length;

it('shows the members with the selected server; the 👥 button of an open channel toggles them', async () => {
  await openServer();
  expect(panel()).toHaveTextContent('ONLINE — 1');
  expect(panel()).toHaveTextContent('OFFLINE — 1');
  // The button belongs to an open channel.
  expect(screen.queryByTitle('Mitglieder')).toBeNull();

  await userEvent.click(screen.getByText('allgemein'));
  const toggle = screen.getByTitle('Mitglieder');
  expect(toggle).toHaveTextContent('👥');
  expect(toggle).toHaveAttribute('aria-pressed', 'true');

  await userEvent.click(toggle);
  expect(panel()).toBeNull();
  expect(toggle).toHaveAttribute('aria-pressed', 'false');

  await userEvent.click(toggle);
  expect(panel()).toHaveTextContent('MITGLIEDER — 2');
});

it('shows no member list without a selected server', async () => {
  render(
    <MemoryRouter>
      <MainShell />
    </MemoryRouter>,
  );
  await screen.findByRole('button', { name: 'Alpha' });
  await act(() => settleRequests());
  expect(panel()).toBeNull();
});

it.each<[PanelPosition, string[]]>([
  ['right', ['sidebar', 'chat-area', 'member-panel']],
  ['left', ['sidebar', 'member-panel', 'chat-area']],
  ['hidden', ['sidebar', 'chat-area']],
])('placed "%s", the member list stands in its place', async (position, order) => {
  layoutStore.getState().set('membersPosition', position);
  render(
    <MemoryRouter>
      <MainShell />
    </MemoryRouter>,
  );
  await userEvent.click(await screen.findByRole('button', { name: 'Alpha' }));
  await screen.findByText('allgemein');
  await act(() => settleRequests());

  const body = document.querySelector('.shell-body')!;
  expect([...body.children].map((child) => child.classList[0])).toEqual(order);
});

it.each<['left' | 'right', number, number]>([
  ['right', -50, 290],
  ['left', -50, 190],
  ['right', -400, 480],
])('on the %s, dragging its handle by %s px makes it %s px wide', async (side, travel, width) => {
  layoutStore.getState().set('membersPosition', side);
  await openServer();
  const handle = screen.getByRole('separator', { name: 'Mitglieder-Breite' });

  fireEvent.pointerDown(handle, { clientX: 600 });
  fireEvent.pointerMove(window, { clientX: 600 + travel });
  fireEvent.pointerUp(window);

  expect(layoutStore.getState().membersWidth).toBe(width);
  expect(panel()?.style.width).toBe(`${width}px`);
});

it('opens the profile popup from an entry', async () => {
  await openServer();
  await userEvent.click(memberEntry('bob'));
  expect(await screen.findByRole('dialog', { name: 'Profil von bob' })).toBeInTheDocument();
});

it('the profile popup shows the roles in the open server and writes from there in the conversations', async () => {
  const socket = await openServer();
  await userEvent.click(memberEntry('bob'));
  await screen.findByRole('dialog', { name: 'Profil von bob' });
  expect(requests.map((request) => request.url)).toContain('/servers/s-1/members/u-bob/roles');

  await userEvent.click(screen.getByRole('button', { name: '💬 Nachricht senden' }));

  expect(screen.queryByRole('dialog', { name: 'Profil von bob' })).toBeNull();
  expect(await screen.findByRole('textbox', { name: 'Nachricht an @bob' })).toBeInTheDocument();
  expect(socket.frames()).toContainEqual(expect.objectContaining({ type: 'join_dm', targetUserId: 'u-bob' }));
  expect(document.querySelector('.sidebar-server-name')).toBeNull();
});

it('a role toggle reloads the members and the menu stays open with the role ticked', async () => {
  await openServer();
  fireEvent.contextMenu(memberEntry('bob'), { clientX: 40, clientY: 50 });
  const menu = screen.getByRole('menu', { name: 'bob' });
  expect(within(menu).getByRole('menuitemcheckbox', { name: /Admin/ })).not.toBeChecked();
  const loadsBefore = membersLoaded();

  await userEvent.click(within(menu).getByRole('menuitemcheckbox', { name: /Admin/ }));

  await within(menu).findByRole('menuitemcheckbox', { name: /Admin/, checked: true });
  expect(membersLoaded()).toBe(loadsBefore + 1);
  expect(screen.getByRole('menu', { name: 'bob' })).toBe(menu);
});

it('"💬 Nachricht senden" opens the conversation and keeps the server in the sidebar', async () => {
  const socket = await openServer();
  fireEvent.contextMenu(memberEntry('bob'));
  await userEvent.click(screen.getByRole('menuitem', { name: '💬 Nachricht senden' }));

  expect(screen.queryByRole('menu')).toBeNull();
  expect(await screen.findByRole('textbox', { name: 'Nachricht an @bob' })).toBeInTheDocument();
  expect(socket.frames()).toContainEqual(expect.objectContaining({ type: 'join_dm', targetUserId: 'u-bob' }));
  expect(document.querySelector('.sidebar-server-name')).toHaveTextContent('Alpha');
  expect(panel()).not.toBeNull();
});

it('Escape closes the member menu', async () => {
  await openServer();
  fireEvent.contextMenu(memberEntry('bob'));
  expect(screen.getByRole('menu', { name: 'bob' })).toBeInTheDocument();
  fireEvent.keyDown(window, { key: 'Escape' });
  expect(screen.queryByRole('menu')).toBeNull();
});

it('a member who left takes the entry and the open menu along when the members are reloaded', async () => {
  const socket = await openServer();
  fireEvent.contextMenu(memberEntry('bob'));
  members = [me];

  act(() => socket.receive({ type: 'refresh_members', serverId: 's-1' }));

  await screen.findByText('MITGLIEDER — 1');
  expect(within(panel()!).queryByText('bob')).toBeNull();
  expect(screen.queryByRole('menu')).toBeNull();
});
