import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { gatewayStore } from '../core/gatewayStore';
import type { RecentDm, User } from '../core/records';
import { sessionStore } from '../core/sessionStore';
import { recordRequests, type RecordedRequest } from '../core/testing/fakeBackend';
import { unreadStore } from '../core/unreadStore';
import { ConversationList } from './ConversationList';
import { PRESENCE } from './presence';
import { createShellStore, type ShellStore } from './shellStore';
import { resetShellWorld, settleRequests } from './testing/shellHarness';

const recent = (otherId: string, username: string, lastMessage: string, lastSender: string | null): RecentDm => ({
  other_id: otherId,
  username,
  avatar: null,
  last_message: lastMessage,
  last_message_at: '2026-12-01T10:00:00Z',
  last_sender_id: lastSender,
});

const allUsers: User[] = [
  { id: 'u-me', username: 'alice' },
  { id: 'u-bob', username: 'Bob', custom_status_emoji: '🎧', custom_status: 'Musik' },
  { id: 'u-cleo', username: 'cleo' },
  { id: 'u-dave', username: 'dave' },
];

let requests: RecordedRequest[];
let restore: () => void;
let store: ShellStore;

beforeEach(() => {
  sessionStore.setState({ token: 'tok-1', user: { id: 'u-me', username: 'alice' } });
  ({ requests, restore } = recordRequests((request) =>
    request.url === '/users' ? { status: 200, data: allUsers } : { status: 200, data: [] },
  ));
  store = createShellStore();
  store.setState({ sidebarMode: 'dms' });
});

afterEach(async () => {
  await settleRequests();
  restore();
  gatewayStore.setState({ onlineUsers: new Map() });
  resetShellWorld();
});

const seen = () => requests.map((request) => `${request.method} ${request.url}`);
const entryOf = (name: string) => screen.getByText(name).closest('li')!;

describe('on the left', () => {
  beforeEach(() => {
    store.setState({
      recentDms: [
        recent('u-bob', 'Bob', 'Bis morgen', 'u-me'),
        recent('u-cleo', 'cleo', '', 'u-cleo'),
        recent('u-dave', 'dave', '', 'u-me'),
      ],
    });
  });

  it('shows each conversation with its preview, unread state, presence and the open one marked', () => {
    unreadStore.setState({ unreadDms: new Map([['u-cleo', 3]]) });
    gatewayStore.setState({ onlineUsers: new Map([['u-bob', { id: 'u-bob', username: 'Bob', status: 'idle' }]]) });
    store.setState({ selectedDm: { id: 'u-dave', username: 'dave' } });
    render(<ConversationList shell={store} side="left" />);

    expect(entryOf('Bob')).toHaveTextContent('Du: Bis morgen');
    expect(entryOf('cleo')).toHaveTextContent('[Anhang]');
    expect(entryOf('cleo')).not.toHaveTextContent('Du:');
    expect(entryOf('dave')).toHaveTextContent('Du: [Anhang]');

    expect(screen.getByText('cleo')).toHaveClass('unread');
    expect(within(entryOf('cleo')).getByLabelText('3 ungelesen')).toHaveTextContent('3');
    expect(screen.getByText('Bob')).not.toHaveClass('unread');
    expect(within(entryOf('Bob')).queryByLabelText(/ungelesen/)).toBeNull();

    expect(within(entryOf('Bob')).getByTestId('presence-dot')).toHaveStyle({ background: PRESENCE.idle.colour });
    expect(within(entryOf('cleo')).getByTestId('presence-dot')).toHaveStyle({ background: PRESENCE.offline.colour });

    expect(entryOf('dave')).toHaveAttribute('aria-current', 'true');
    expect(entryOf('Bob')).not.toHaveAttribute('aria-current');
  });

  it('keeps the conversations whose name contains the filter, ignoring case', async () => {
    render(<ConversationList shell={store} side="left" />);
    const list = screen.getByRole('list', { name: 'Konversationen' });

    await userEvent.type(screen.getByRole('textbox', { name: 'Konversation finden...' }), 'B');
    expect(
      within(list)
        .getAllByRole('listitem')
        .map((entry) => entry.querySelector('.dm-entry-name')?.textContent),
    ).toEqual(['Bob']);

    await userEvent.type(screen.getByRole('textbox', { name: 'Konversation finden...' }), 'x');
    expect(within(list).queryAllByRole('listitem')).toEqual([]);
    // There are conversations, just none that match.
    expect(screen.queryByText('Noch keine Nachrichten.')).toBeNull();
  });

  it('a click on an entry opens the conversation; a click on its picture opens the profile only', async () => {
    render(<ConversationList shell={store} side="left" />);

    await userEvent.click(screen.getByRole('button', { name: 'Profil von cleo' }));
    expect(store.getState().profileUserId).toBe('u-cleo');
    expect(store.getState().selectedDm).toBeNull();

    await userEvent.click(screen.getByText('cleo'));
    expect(store.getState().selectedDm).toEqual({ id: 'u-cleo', username: 'cleo', avatar: null });
    expect(entryOf('cleo')).toHaveAttribute('aria-current', 'true');
  });
});

describe('on the left, starting a conversation', () => {
  it.each([
    ['✏️', () => screen.getByRole('button', { name: 'Neue Nachricht' })],
    ['Nachricht senden', () => screen.getByRole('button', { name: 'Nachricht senden' })],
  ])('%s opens the new-conversation dialog and loads all users', async (_button, button) => {
    render(<ConversationList shell={store} side="left" />);
    expect(screen.getByText('Noch keine Nachrichten.')).toBeInTheDocument();

    await userEvent.click(button());
    await act(() => settleRequests());

    expect(store.getState().newConversationOpen).toBe(true);
    expect(seen()).toEqual(['GET /users']);
    expect(store.getState().users).toEqual(allUsers);
  });
});

describe('on the right', () => {
  beforeEach(() => {
    store.setState({ users: allUsers });
  });

  const names = () =>
    within(screen.getByRole('list', { name: 'Nutzer' }))
      .queryAllByRole('listitem')
      .map((entry) => entry.querySelector('.dm-entry-name')?.textContent);

  it('lists the users but the signed-in one, with custom status and unread badge, and no new-message button', async () => {
    unreadStore.setState({ unreadDms: new Map([['u-dave', 2]]) });
    render(<ConversationList shell={store} side="right" />);

    expect(screen.getByText('Direktnachrichten')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Neue Nachricht' })).toBeNull();
    expect(names()).toEqual(['Bob', 'cleo', 'dave']);
    expect(entryOf('Bob')).toHaveTextContent('🎧 Musik');
    expect(within(entryOf('dave')).getByLabelText('2 ungelesen')).toHaveTextContent('2');

    await userEvent.click(screen.getByText('cleo'));
    expect(store.getState().selectedDm).toEqual({ id: 'u-cleo', username: 'cleo', avatar: null });
  });

  it('typing narrows the users themselves; emptying the search loads all users again', async () => {
    render(<ConversationList shell={store} side="right" />);
    const search = screen.getByRole('textbox', { name: 'Nutzer suchen...' });

    await userEvent.type(search, 'b');
    expect(names()).toEqual(['Bob']);
    expect(store.getState().users.map((user) => user.username)).toEqual(['Bob']);
    expect(seen()).toEqual([]);

    await userEvent.clear(search);
    await act(() => settleRequests());

    expect(seen()).toEqual(['GET /users']);
    expect(names()).toEqual(['Bob', 'cleo', 'dave']);
  });
});
