// What the conversation lists and the new-conversation dialog show, computed from the shell's lists.
import type { DmPartner, Id, RecentDm, User } from '../core/records';
import type { Friendship } from './friendRequests';
import { PRESENCE, presenceColour } from './presence';

/** Whether `name` contains `filter`, ignoring case; an empty filter keeps every name. */
export function nameMatches(name: string, filter: string): boolean {
  return name.toLowerCase().includes(filter.toLowerCase());
}

/**
 * The people a new conversation can be started with: the accepted friends, then the users, each person
 * once — at the place of their first occurrence, with the values of their last — and never the
 * signed-in user.
 */
export function conversationCandidates(
  friends: readonly Friendship[],
  users: readonly Pick<User, 'id' | 'username' | 'avatar'>[],
  ownId: Id | null,
): DmPartner[] {
  const merged = new Map<Id, DmPartner>();
  const all: DmPartner[] = [
    ...friends
      .filter((friend) => friend.status === 'accepted')
      .map((friend) => ({ id: friend.other_id, username: friend.username, avatar: friend.avatar ?? null })),
    ...users.map((user) => ({ id: user.id, username: user.username, avatar: user.avatar ?? null })),
  ];
  // A Map keeps the place of a key's first insertion when the key is set again.
  for (const candidate of all) {
    if (candidate.id !== ownId) merged.set(candidate.id, candidate);
  }
  return [...merged.values()];
}

/** The preview line of a recent conversation: "Du: " for the user's own message, "[Anhang]" for no text. */
export function previewLine(entry: Pick<RecentDm, 'last_message' | 'last_sender_id'>, ownId: Id | null): string {
  const own = ownId !== null && entry.last_sender_id === ownId ? 'Du: ' : '';
  return own + (entry.last_message || '[Anhang]');
}

/** A user's custom status line: the emoji, a space, the text; empty without either. */
export function customStatusLine(user: Pick<User, 'custom_status' | 'custom_status_emoji'> | undefined): string {
  if (!user?.custom_status && !user?.custom_status_emoji) return '';
  return `${user.custom_status_emoji ? `${user.custom_status_emoji} ` : ''}${user.custom_status ?? ''}`;
}

/** A conversation partner's dot: the colour of their online entry's status, else the offline colour. */
export function partnerColour(id: Id, onlineUsers: ReadonlyMap<Id, Pick<User, 'status'>>): string {
  const live = onlineUsers.get(id);
  return live ? presenceColour({ id, status: live.status }, onlineUsers, null) : PRESENCE.offline.colour;
}
