// The role list as the roles tab keeps it: the ordinary roles in priority order, the everyone role
// apart and always last.
import type { Id, Role } from '../core/records';
import { isEveryoneRole } from '../core/roles';

/** The roles other than the everyone role, in list order. */
export function orderedRoles(roles: readonly Role[]): Role[] {
  return roles.filter((role) => !isEveryoneRole(role));
}

export function everyoneRoles(roles: readonly Role[]): Role[] {
  return roles.filter(isEveryoneRole);
}

/**
 * The list after the dragged role was dropped on the target row: the dragged role leaves its place and
 * takes the index the target had before, so a role moved down lands below the target and one moved up
 * above it. The everyone role follows at the end. Null when the drop changes nothing.
 */
export function roleListAfterDrop(roles: readonly Role[], draggedId: Id, targetId: Id): Role[] | null {
  if (draggedId === targetId) return null;
  const ordered = orderedRoles(roles);
  const from = ordered.findIndex((role) => role.id === draggedId);
  const to = ordered.findIndex((role) => role.id === targetId);
  if (from < 0 || to < 0) return null;
  const [dragged] = ordered.splice(from, 1);
  ordered.splice(to, 0, dragged!);
  return [...ordered, ...everyoneRoles(roles)];
}

/** The stored role in place of the one with its id. */
export function withRole(roles: readonly Role[], stored: Role): Role[] {
  return roles.map((role) => (role.id === stored.id ? stored : role));
}

export function withoutRole(roles: readonly Role[], roleId: Id): Role[] {
  return roles.filter((role) => role.id !== roleId);
}
