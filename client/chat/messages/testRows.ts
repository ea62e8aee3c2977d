// Messages and a row context for the list's tests.
import { vi } from 'vitest';
import type { Message, User } from '../../core/records';
import type { MessageActions, RowContext } from './rowContext';

export const me: User = { id: 'u-me', username: 'alice' };

const start = Date.parse('2026-03-05T10:00:00Z');

/** A message `minutes` after a fixed start, by bob unless the fields say otherwise. */
export function chatMessage(id: string, minutes = 0, fields: Partial<Message> = {}): Message {
  return {
    id,
    channel_id: 'c-1',
    user_id: 'u-bob',
    username: 'bob',
    content: `Text ${id}`,
    created_at: new Date(start + minutes * 60_000).toISOString(),
    ...fields,
  };
}

/** `count` messages ten minutes apart, so none groups with another. */
export function history(count: number, from = 0): Message[] {
  return Array.from({ length: count }, (_, index) => chatMessage(`m-${from + index}`, (from + index) * 10));
}

export function rowContext(fields: Partial<RowContext> = {}): RowContext {
  const actions: MessageActions = {
    openProfile: vi.fn(),
    openMenu: vi.fn(),
    openReactionPicker: vi.fn(),
    reply: vi.fn(),
    startEdit: vi.fn(),
    setEditText: vi.fn(),
    saveEdit: vi.fn(),
    cancelEdit: vi.fn(),
    remove: vi.fn(),
    react: vi.fn(),
    vote: vi.fn(() => Promise.resolve()),
    closePoll: vi.fn(),
    jumpToReply: vi.fn(),
  };
  return {
    currentUser: me,
    members: new Map([['u-bob', { id: 'u-bob', username: 'bob', avatar: null }]]),
    isOwner: false,
    inChannel: true,
    serverEmojis: [{ id: 'e-1', name: 'party', url: '/uploads/party.png' }],
    content: {
      serverEmojis: [],
      serverStickers: [],
      currentUsername: me.username,
      roles: [],
      channels: [],
      onChannelClick: vi.fn(),
    },
    actions,
    ...fields,
  };
}
