import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { gatewayStore } from '../core/gatewayStore';
import { sessionStore } from '../core/sessionStore';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import type { Friendship } from './friendRequests';
import { DialogHost } from './dialogs';
import { FriendsDialog, REQUEST_STATUS_MS } from './FriendsDialog';
import { PRESENCE } from './presence';
import { createShellStore, type ShellStore } from './shellStore';
import { resetShellWorld, settleRequests } from './testing/shellHarness';

const bob: Friendship = { id: 'f-bob', other_id: 'u-bob', username: 'bob', status: 'accepted', is_sender: true };
const cleo: Friendship = { id: 'f-cleo', other_id: 'u-cleo', username: 'cleo', status: 'accepted', is_sender: false };
const dave: Friendship = { id: 'f-dave', other_id: 'u-dave', username: 'dave', status: 'pending', is_sender: true };
const eve: Friendship = { id: 'f-eve', other_id: 'u-eve', username: 'eve', status: 'pending', is_sender: false };

let friends: Friendship[];
let requests: RecordedRequest[];
let restore: () => void;
/** Answers to anything but the list; a test replaces it to refuse. */
let change: (request: RecordedRequest) => FakeAnswer;
let store: ShellStore;

beforeEach(() => {
  sessionStore.setState({ token: 'tok-1', user: { id: 'u-me', username: 'alice' } });
  friends = [bob, cleo, dave, eve];
  change = () => ({ status: 200, data: { success: true } });
  ({ requests, restore } = recordRequests((request) =>
    request.method === 'GET' && request.url === '/friends' ? { status: 200, data: friends } : change(request),
  ));
  store = createShellStore();
});

afterEach(async () => {
  vi.useRealTimers();
  await settleRequests();
  restore();
  gatewayStore.setState({ onlineUsers: new Map() });
  resetShellWorld();
});

const seen = () => requests.map((request) => `${request.method} ${request.url}`);

async function openDialog() {
  act(() => store.getState().openFriends());
  // With the page's confirm host, so a confirmation would show.
  render(
    <>
      <FriendsDialog shell={store} />
      <DialogHost />
    </>,
  );
  await screen.findByText('Alle Freunde — 2');
  requests.length = 0;
}

const section = (name: string) => screen.getByRole('region', { name });
const entryOf = (name: string) => within(document.body).getByText(name).closest('li')!;

describe('pending friendships', () => {
  it('lists the incoming requests before the outgoing ones', async () => {
    friends = [dave, eve, bob];
    act(() => store.getState().openFriends());
    render(<FriendsDialog shell={store} />);
    const pending = await screen.findByRole('region', { name: 'Ausstehend' });

    expect([...pending.querySelectorAll('li')].map((entry) => entry.textContent)).toEqual([
      'evemöchte befreundet sein✓ Annehmen✕',
      'dave(ausstehend)Zurückziehen',
    ]);
  });

  it.each([
    ['accepting', 'eve', '✓ Annehmen', 'POST /friends/f-eve/accept'],
    ['declining', 'eve', 'Anfrage von eve ablehnen', 'DELETE /friends/f-eve'],
    ['withdrawing', 'dave', 'Zurückziehen', 'DELETE /friends/f-dave'],
  ])('%s sends its request, then loads the list again', async (_action, name, button, request) => {
    await openDialog();
    friends = [bob, cleo];

    await userEvent.click(within(entryOf(name)).getByRole('button', { name: button }));

    expect(seen()).toEqual([request, 'GET /friends']);
    expect(screen.queryByRole('region', { name: 'Ausstehend' })).toBeNull();
  });

  it('a refused answer changes and shows nothing', async () => {
    await openDialog();
    change = () => ({ status: 500, data: { error: 'kaputt' } });

    await userEvent.click(screen.getByRole('button', { name: '✓ Annehmen' }));
    await act(() => settleRequests());

    expect(seen()).toEqual(['POST /friends/f-eve/accept']);
    expect(screen.queryByText('kaputt')).toBeNull();
    expect(screen.queryByRole('status')).toBeNull();
    expect(entryOf('eve')).toHaveTextContent('möchte befreundet sein');
  });
});

describe('all friends', () => {
  it('shows each friend with an initial, presence and its label; nothing pending shows no pending section', async () => {
    friends = [bob, cleo];
    gatewayStore.setState({ onlineUsers: new Map([['u-cleo', { id: 'u-cleo', username: 'cleo', status: 'dnd' }]]) });
    await openDialog();

    expect(screen.queryByRole('region', { name: 'Ausstehend' })).toBeNull();
    const entries = within(section('Alle Freunde')).getAllByRole('listitem');
    expect(entries.map((entry) => entry.textContent)).toEqual(['BbobOffline💬Entfernen', 'CcleoOnline💬Entfernen']);
    // Online friends are green whatever their status; the initial stands in for the picture.
    expect(within(entries[1]!).getByTestId('presence-dot')).toHaveStyle({ background: PRESENCE.online.colour });
    expect(within(entries[0]!).getByTestId('presence-dot')).toHaveStyle({ background: PRESENCE.offline.colour });
    expect(entries[0]!.querySelector('img')).toBeNull();
  });

  it('without accepted friendships invites to add someone', async () => {
    friends = [dave];
    act(() => store.getState().openFriends());
    render(<FriendsDialog shell={store} />);

    expect(await screen.findByText('Alle Freunde — 0')).toBeInTheDocument();
    expect(screen.getByText('Noch keine Freunde. Füge jemanden hinzu!')).toBeInTheDocument();
  });

  it('removing a friend asks nothing and loads the list again', async () => {
    await openDialog();
    friends = [cleo, dave, eve];

    await userEvent.click(within(entryOf('bob')).getByRole('button', { name: 'Entfernen' }));

    expect(seen()).toEqual(['DELETE /friends/f-bob', 'GET /friends']);
    expect(screen.getAllByRole('dialog').map((dialog) => dialog.getAttribute('aria-label'))).toEqual(['Freunde']);
    expect(await screen.findByText('Alle Freunde — 1')).toBeInTheDocument();
    expect(screen.queryByText('bob')).toBeNull();
  });

  it('💬 opens the conversation, closes the dialog and shows the conversations, keeping the server', async () => {
    const server = { id: 's-1', name: 'Alpha', owner_id: 'u-other' };
    store.setState({ selectedServer: server });
    await openDialog();

    await userEvent.click(screen.getByRole('button', { name: 'Nachricht an cleo' }));

    const state = store.getState();
    expect(state.selectedDm).toEqual({ id: 'u-cleo', username: 'cleo', avatar: null });
    expect(state.sidebarMode).toBe('dms');
    expect(state.friendsOpen).toBe(false);
    expect(state.selectedServer).toBe(server);
  });
});

describe('friend requests', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  async function request(username: string, how: 'Enter' | 'button') {
    const input = screen.getByRole('textbox', { name: 'Username' });
    fireEvent.change(input, { target: { value: username } });
    if (how === 'Enter') fireEvent.keyDown(input, { key: 'Enter' });
    else fireEvent.click(screen.getByRole('button', { name: 'Anfragen' }));
    await act(() => vi.advanceTimersByTimeAsync(0));
  }

  async function openWithFakeTimers() {
    act(() => store.getState().openFriends());
    render(<FriendsDialog shell={store} />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    requests.length = 0;
  }

  it.each(['Enter', 'button'] as const)(
    'sent with %s: the name as typed, then "Anfrage gesendet!", an empty input and the list again',
    async (how) => {
      await openWithFakeTimers();

      await request(' frank', how);

      expect(seen()).toEqual(['POST /friends/request', 'GET /friends']);
      expect(requests[0]!.json).toEqual({ username: ' frank' });
      expect(screen.getByRole('status')).toHaveTextContent('Anfrage gesendet!');
      expect(screen.getByRole('status')).toHaveClass('friends-status-success');
      expect(screen.getByRole('textbox', { name: 'Username' })).toHaveValue('');
    },
  );

  it.each([
    [{ error: 'Nutzer nicht gefunden' }, 'Nutzer nicht gefunden'],
    [undefined, 'Fehler'],
  ])('refused with %j: shows "%s" in the error colour for 3000 ms and keeps the list', async (body, text) => {
    change = () => ({ status: 400, data: body });
    await openWithFakeTimers();

    await request('frank', 'button');

    expect(seen()).toEqual(['POST /friends/request']);
    const status = screen.getByRole('status');
    expect(status).toHaveTextContent(text);
    expect(status).toHaveClass('friends-status-error');
    expect(screen.getByRole('textbox', { name: 'Username' })).toHaveValue('frank');

    await act(() => vi.advanceTimersByTimeAsync(REQUEST_STATUS_MS - 1));
    expect(screen.getByRole('status')).toHaveTextContent(text);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('a second attempt shows its own answer for its full time', async () => {
    await openWithFakeTimers();
    change = () => ({ status: 400, data: { error: 'Bereits befreundet' } });
    await request('bob', 'button');
    await act(() => vi.advanceTimersByTimeAsync(2000));
    change = () => ({ status: 200, data: { success: true } });

    await request('frank', 'button');
    await act(() => vi.advanceTimersByTimeAsync(2000));

    expect(screen.getByRole('status')).toHaveTextContent('Anfrage gesendet!');
  });

  it('a blank name sends nothing', async () => {
    await openWithFakeTimers();

    await request('   ', 'Enter');

    expect(requests).toEqual([]);
    expect(screen.queryByRole('status')).toBeNull();
  });
});
