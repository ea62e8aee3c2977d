// How the member list orders a server's members: the online ones under their highest hoisted role,
// the rest of the online ones, then everyone offline.
import type { Colour, Id, Member, Role, User } from '../core/records';

/** A listed user: a server member with roles, or a plain user before the members have arrived. */
export type ListedMember = User & Partial<Pick<Member, 'roles' | 'timeout_until'>>;

export interface MemberGroup {
  /** The role's id, "online" or "offline". */
  key: string;
  label: string;
  /** The role's colour; null for "ONLINE", "OFFLINE" and a role without one. */
  color: Colour | null;
  members: ListedMember[];
  online: boolean;
}

/** Whatever tells which users the gateway reports online: its map of online users or a set of ids. */
export interface OnlineIds {
  has: (id: Id) => boolean;
}

const EVERYONE = 'everyone';
const collator = new Intl.Collator();

function byName(left: ListedMember, right: ListedMember): number {
  return collator.compare(left.username, right.username);
}

/** The member's roles without "everyone". */
function namedRoles(member: ListedMember): Role[] {
  return (member.roles ?? []).filter((role) => role.name !== EVERYONE);
}

/** The role with the highest `position` among `roles`; the first of them on a tie. */
function highest(roles: readonly Role[]): Role | null {
  let top: Role | null = null;
  for (const role of roles) if (top === null || role.position > top.position) top = role;
  return top;
}

/** The member's highest role other than "everyone", which colours the name and frames the avatar. */
export function topRole(member: ListedMember): Role | null {
  return highest(namedRoles(member));
}

function topHoistedRole(member: ListedMember): Role | null {
  return highest(namedRoles(member).filter((role) => role.hoist === true));
}

/** Online: reported by the gateway, or the signed-in user, who counts before the gateway says anything. */
export function isOnline(member: Pick<User, 'id'>, online: OnlineIds, ownId: Id | null): boolean {
  return online.has(member.id) || member.id === ownId;
}

function roleLabel(role: Role): string {
  const name = role.name.toUpperCase();
  return role.icon ? `${role.icon} ${name}` : name;
}

/** The groups of the list, highest hoisted role first; groups without members are left out. */
export function groupMembers(members: readonly ListedMember[], online: OnlineIds, ownId: Id | null): MemberGroup[] {
  const onlineMembers = members.filter((member) => isOnline(member, online, ownId));
  const offlineMembers = members.filter((member) => !isOnline(member, online, ownId));

  const hoisted = new Map<Id, Role>();
  for (const member of onlineMembers) {
    for (const role of namedRoles(member)) {
      if (role.hoist === true && !hoisted.has(role.id)) hoisted.set(role.id, role);
    }
  }
  const hoistedOrder = [...hoisted.values()].sort((left, right) => right.position - left.position);

  const placed = new Set<Id>();
  const groups: MemberGroup[] = [];
  for (const role of hoistedOrder) {
    const held = onlineMembers.filter((member) => !placed.has(member.id) && topHoistedRole(member)?.id === role.id);
    for (const member of held) placed.add(member.id);
    groups.push({ key: role.id, label: roleLabel(role), color: role.color || null, members: held, online: true });
  }
  groups.push({
    key: 'online',
    label: 'ONLINE',
    color: null,
    members: onlineMembers.filter((member) => !placed.has(member.id)),
    online: true,
  });
  groups.push({ key: 'offline', label: 'OFFLINE', color: null, members: [...offlineMembers], online: false });

  return groups
    .filter((group) => group.members.length > 0)
    .map((group) => ({ ...group, members: group.members.sort(byName) }));
}
