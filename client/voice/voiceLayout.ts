// Small rules of the voice view's layout.
import type { Id, Member, User } from '../core/records';
import type { VoiceParticipant } from './voiceTypes';

/** The grid's layout class for that many tiles. */
export function gridClass(count: number): string {
  if (count === 1) return 'grid-1';
  if (count === 2) return 'grid-2';
  if (count <= 4) return 'grid-4';
  if (count <= 6) return 'grid-6';
  return 'grid-many';
}

/** The user a tile shows: the server member with the participant's id, else the signed-in user for the own tile. */
export function tileUser(identity: Id, serverUsers: readonly (User | Member)[], me: User | null): User | Member | null {
  return serverUsers.find((user) => user.id === identity) ?? (me && me.id === identity ? me : null);
}

export function tileName(participant: VoiceParticipant, user: User | Member | null): string {
  return user?.username || participant.name || participant.identity;
}
