import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, expect, it } from 'vitest';
import type { User } from '../core/records';
import { sessionStore } from '../core/sessionStore';
import type { Friendship } from './friendRequests';
import { NewConversationDialog } from './NewConversationDialog';
import { createShellStore, type ShellStore } from './shellStore';
import { resetShellWorld } from './testing/shellHarness';

const friends: Friendship[] = [
  { id: 'f-1', other_id: 'u-bob', username: 'bob', status: 'accepted', is_sender: true },
  { id: 'f-2', other_id: 'u-me', username: 'alice', status: 'accepted' },
  { id: 'f-3', other_id: 'u-eve', username: 'eve', status: 'pending', is_sender: false },
];
const users: User[] = [
  { id: 'u-me', username: 'alice' },
  { id: 'u-cleo', username: 'Cleo' },
  { id: 'u-bob', username: 'bob', avatar: '/uploads/bob.png' },
];

let store: ShellStore;

beforeEach(() => {
  sessionStore.setState({ token: 'tok-1', user: { id: 'u-me', username: 'alice' } });
  store = createShellStore();
  store.setState({ sidebarMode: 'dms', friends, users, newConversationOpen: true });
  render(<NewConversationDialog shell={store} />);
});

afterEach(() => {
  resetShellWorld();
});

const names = () =>
  within(screen.getByRole('dialog', { name: 'Neue Nachricht' }))
    .queryAllByRole('listitem')
    .map((entry) => entry.querySelector('.dm-entry-name')?.textContent);

it('lists a friend who is also a user once, never the signed-in user, with the focus in the search', () => {
  expect(names()).toEqual(['bob', 'Cleo']);
  expect(screen.getByRole('textbox', { name: 'Nutzer suchen...' })).toHaveFocus();
  // The later occurrence's values win: the user record brings bob's picture.
  expect(screen.getByRole('img', { name: 'bob' })).toBeInTheDocument();
});

it.each([
  ['cl', ['Cleo']],
  ['ALI', []],
  ['eve', []],
])('searching "%s" shows %j', async (query, shown) => {
  await userEvent.type(screen.getByRole('textbox', { name: 'Nutzer suchen...' }), query);

  expect(names()).toEqual(shown);
  if (shown.length === 0) expect(screen.getByText('Keine Nutzer gefunden')).toBeInTheDocument();
  else expect(screen.queryByText('Keine Nutzer gefunden')).toBeNull();
});

it('a click opens the conversation and closes the dialog', async () => {
  await userEvent.click(screen.getByRole('button', { name: 'Cleo' }));

  expect(store.getState().selectedDm).toEqual({ id: 'u-cleo', username: 'Cleo', avatar: null });
  expect(store.getState().newConversationOpen).toBe(false);
});

it('a click beside the dialog closes it', async () => {
  await userEvent.click(document.querySelector('.dialog-overlay')!);

  expect(store.getState().newConversationOpen).toBe(false);
  expect(store.getState().selectedDm).toBeNull();
});
