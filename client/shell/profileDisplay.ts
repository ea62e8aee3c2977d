// How the profile popup shows presence, activity, roles and the membership date.
import type { PresenceStatus, Role, User } from '../core/records';

export const POPUP_PRESENCE: Readonly<Record<PresenceStatus, { label: string; colour: string }>> = {
  online: { label: 'Online', colour: '#22c55e' },
  idle: { label: 'Abwesend', colour: '#f59e0b' },
  dnd: { label: 'Bitte nicht stören', colour: '#ef4444' },
  offline: { label: 'Offline', colour: '#6b7280' },
};

/** An absent or unknown status shows as offline. */
export function popupPresence(status: string | undefined): { label: string; colour: string } {
  return status !== undefined && Object.hasOwn(POPUP_PRESENCE, status)
    ? POPUP_PRESENCE[status as PresenceStatus]
    : POPUP_PRESENCE.offline;
}

const ACTIVITIES: Readonly<Record<string, { icon: string; verb: string }>> = {
  playing: { icon: '🎮', verb: 'Spielt' },
  watching: { icon: '👀', verb: 'Schaut' },
  listening: { icon: '🎵', verb: 'Hört' },
  streaming: { icon: '📡', verb: 'Streamt' },
};

/** An unknown kind shows like "playing". */
export function activityOf(kind: string | undefined): { icon: string; verb: string } {
  return (kind !== undefined && Object.hasOwn(ACTIVITIES, kind) ? ACTIVITIES[kind] : undefined) ?? ACTIVITIES.playing!;
}

/** The roles worth showing: every one but the everyone role, in the order received. */
export function shownRoles(roles: readonly Role[]): Role[] {
  return roles.filter((role) => role.name !== 'everyone');
}

/** The shown role with the greatest position, or null. */
export function highestRole(roles: readonly Role[]): Role | null {
  return shownRoles(roles).reduce<Role | null>(
    (best, role) => (!best || role.position > best.position ? role : best),
    null,
  );
}

/** The popup's colour: the highest role's, else the user's profile colour, else the theme's accent. */
export function popupColour(roles: readonly Role[], user: Pick<User, 'accent_color'>, themeAccent: string): string {
  return highestRole(roles)?.color || user.accent_color || themeAccent;
}

const LONG_DATE = new Intl.DateTimeFormat('de-DE', { day: 'numeric', month: 'long', year: 'numeric' });

/** "5. März 2024"; null for an absent or unreadable time. */
export function memberSince(createdAt: string | undefined): string | null {
  if (!createdAt) return null;
  const date = new Date(createdAt);
  return Number.isNaN(date.getTime()) ? null : LONG_DATE.format(date);
}
