// Presence dots and labels, shared by every view that shows a user.
import type { Id, PresenceStatus, User } from '../core/records';

export const PRESENCE: Readonly<Record<PresenceStatus, { colour: string; label: string }>> = {
  online: { colour: '#10b981', label: 'Online' },
  idle: { colour: '#f59e0b', label: 'Abwesend' },
  dnd: { colour: '#ef4444', label: 'Nicht stören' },
  offline: { colour: '#4a3f6b', label: 'Unsichtbar' },
};

function known(status: string | undefined): PresenceStatus | null {
  return status !== undefined && Object.hasOwn(PRESENCE, status) ? (status as PresenceStatus) : null;
}

/**
 * The dot colour of a user: online when the gateway lists them or they are the signed-in user, then in
 * the colour of their `status` (default "online"); anyone else in the offline colour.
 */
export function presenceColour(
  user: Pick<User, 'id' | 'status'>,
  onlineUsers: ReadonlyMap<Id, unknown>,
  ownId: Id | null,
): string {
  const online = onlineUsers.has(user.id) || user.id === ownId;
  if (!online) return PRESENCE.offline.colour;
  return PRESENCE[known(user.status) ?? 'online'].colour;
}

/** The signed-in user's own status, default "offline". */
export function ownPresence(status: string | undefined): PresenceStatus {
  return known(status) ?? 'offline';
}
