// The roles the members tab knows of a member: the ids loaded on selecting it, changed by each toggle.
import type { Id, Role } from '../core/records';
import { isEveryoneRole } from '../core/roles';

/** The member's ids after the role was given (`held` true) or taken. */
export function withRoleHeld(ids: readonly Id[], roleId: Id, held: boolean): Id[] {
  const without = ids.filter((id) => id !== roleId);
  return held ? [...without, roleId] : without;
}

/** The member's chips: the server's roles the member holds, in list order, the everyone role left out. */
export function roleChips(roles: readonly Role[], ids: readonly Id[] | undefined): Role[] {
  if (!ids) return [];
  return roles.filter((role) => !isEveryoneRole(role) && ids.includes(role.id));
}
