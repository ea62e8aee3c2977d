import type { Member, Role } from './records';

export const EVERYONE_ROLE_NAME = 'everyone';

/** Colour of a newly created role. */
export const NEW_ROLE_COLOR = '#99aab5';

/** The everyone role is known by its exact name, never by its id; "Everyone" is an ordinary role. */
export function isEveryoneRole(role: Pick<Role, 'name'>): boolean {
  return role.name === EVERYONE_ROLE_NAME;
}

/**
 * The role that colours a member's name and avatar ring: the highest by `position` among the roles that
 * are not the everyone role. Null keeps the default colours.
 */
export function colourRole(member: Pick<Member, 'roles'>): Role | null {
  let best: Role | null = null;
  for (const role of member.roles ?? []) {
    if (isEveryoneRole(role)) continue;
    if (best === null || role.position > best.position) best = role;
  }
  return best;
}
