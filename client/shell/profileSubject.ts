import { messageAuthorId } from '../core/access';
import { gatewayStore } from '../core/gatewayStore';
import type { Id, User } from '../core/records';
import type { ProfileSubject } from './ProfilePopup';

interface KnownUsers {
  user: User | null;
  users: readonly User[];
  onlineUsers: ReadonlyMap<Id, User>;
}

/**
 * Name and picture of a user: the signed-in user, a loaded member, an online user, else the author fields
 * of a loaded message (an author who left the server). Null when nothing names them.
 */
export function profileSubject(id: Id, known: KnownUsers): ProfileSubject | null {
  if (known.user?.id === id) return known.user;
  const listed = known.users.find((entry) => entry.id === id) ?? known.onlineUsers.get(id);
  if (listed) return listed;
  const { messages, dmMessages } = gatewayStore.getState();
  const written = [...messages, ...dmMessages].find((message) => messageAuthorId(message) === id);
  return written ? { username: written.username, avatar: written.avatar ?? null } : null;
}
