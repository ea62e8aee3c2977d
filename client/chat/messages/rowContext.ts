// What every row of the list shares: who is reading, the open server's emojis and the actions that call
// back into the shell. One object per change of these, so unchanged rows are not drawn again.
import type { MouseEvent } from 'react';
import { messageAuthorId } from '../../core/access';
import type { Id, Member, ServerEmoji, User } from '../../core/records';
import type { ContentContext } from '../content';
import type { ListMessage } from './messageRows';

export interface MessageActions {
  openProfile: (userId: Id) => void;
  openMenu: (event: MouseEvent, message: ListMessage) => void;
  openReactionPicker: (event: MouseEvent, message: ListMessage) => void;
  reply: (message: ListMessage) => void;
  startEdit: (message: ListMessage) => void;
  setEditText: (text: string) => void;
  saveEdit: () => void;
  cancelEdit: () => void;
  remove: (message: ListMessage) => void;
  react: (message: ListMessage, emoji: string) => void;
  vote: (message: ListMessage, pollId: Id, optionId: Id) => Promise<void>;
  closePoll: (message: ListMessage, pollId: Id) => void;
  /** Brings the answered message of a reply into view. */
  jumpToReply: (messageId: Id) => void;
}

export interface RowContext {
  currentUser: User | null;
  /** The loaded members by id. */
  members: ReadonlyMap<Id, User | Member>;
  isOwner: boolean;
  /** Reactions, votes, poll ends and pins act only while a channel is open. */
  inChannel: boolean;
  serverEmojis: readonly ServerEmoji[];
  content: ContentContext;
  actions: MessageActions;
}

export interface ShownAuthor {
  id: Id;
  username: string;
  avatar?: string | null;
}

/**
 * The author as the list shows them: the signed-in user, else the loaded member, else a record made of
 * the message's own `username` and `avatar`; null when there is nothing to show.
 */
export function shownAuthor(
  message: ListMessage,
  context: Pick<RowContext, 'currentUser' | 'members'>,
): ShownAuthor | null {
  const id = messageAuthorId(message);
  if (id === null) return null;
  if (context.currentUser?.id === id) return context.currentUser;
  const member = context.members.get(id);
  if (member) return member;
  if (message.avatar || message.username) return { id, username: message.username, avatar: message.avatar ?? null };
  return null;
}
