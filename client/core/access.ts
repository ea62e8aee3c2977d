// What the client works out itself to decide which controls it shows. The backend checks every right
// again; these answers are never the protection.
import { hasPermissionBit, Permission } from './permissions';
import type { Channel, DirectMessage, Member, Message, Server, User } from './records';

/** True when the open server belongs to the signed-in user; false with no open server. */
export function isOwner(server: Pick<Server, 'owner_id'> | null, user: Pick<User, 'id'> | null): boolean {
  return server !== null && user !== null && server.owner_id === user.id;
}

/**
 * The union of the signed-in member's role bits in the open server. 0 with no open server, no loaded
 * member list, or when the user is not in it. A role without `permissions` adds nothing.
 */
export function memberPermissionBits(
  server: Pick<Server, 'id'> | null,
  members: readonly Pick<Member, 'id' | 'roles'>[] | null,
  user: Pick<User, 'id'> | null,
): number {
  if (server === null || members === null || user === null) return 0;
  const member = members.find((candidate) => candidate.id === user.id);
  if (!member) return 0;
  return (member.roles ?? []).reduce((bits, role) => bits | (role.permissions ?? 0), 0);
}

/**
 * Whether the composer is offered for the open channel. Only announcement channels restrict it: to the
 * owner and to holders of `ADMINISTRATOR`. In a direct conversation there is no open channel.
 */
export function canWrite(
  channel: Pick<Channel, 'is_announcement'> | null,
  owner: boolean,
  permissionBits: number,
): boolean {
  if (channel === null || !channel.is_announcement) return true;
  return owner || hasPermissionBit(permissionBits, Permission.ADMINISTRATOR);
}

type Authored = Partial<Pick<Message, 'user_id'> & Pick<DirectMessage, 'sender_id'>>;

/** The author of a channel or direct message: `user_id`, or `sender_id` when that is empty. */
export function messageAuthorId(message: Authored): string | null {
  return message.user_id || message.sender_id || null;
}

export function isOwnMessage(message: Authored, user: Pick<User, 'id'> | null): boolean {
  const author = messageAuthorId(message);
  return user !== null && author !== null && author === user.id;
}
