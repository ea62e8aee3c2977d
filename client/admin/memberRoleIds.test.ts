import { expect, it } from 'vitest';
import type { Role } from '../core/records';
import { roleChips, withRoleHeld } from './memberRoleIds';

it.each<[string, string[], string, boolean, string[]]>([
  ['gives a role the member lacks', ['a'], 'b', true, ['a', 'b']],
  ['takes a role the member holds', ['a', 'b'], 'a', false, ['b']],
  ['gives a held role only once', ['a'], 'a', true, ['a']],
  ['taking a missing role keeps the rest', ['a'], 'b', false, ['a']],
])('%s', (_name, ids, roleId, held, expected) => {
  expect(withRoleHeld(ids, roleId, held)).toEqual(expected);
});

it('shows the held roles as chips in list order, without the everyone role', () => {
  const roles: Role[] = [
    { id: 'r-1', name: 'Admin', color: '#ef4444', position: 2 },
    { id: 'r-2', name: 'Helfer', color: '#10b981', position: 1 },
    { id: 'r-e', name: 'everyone', color: '#99aab5', position: 0 },
  ];
  expect(roleChips(roles, ['r-e', 'r-2', 'r-1']).map((role) => role.name)).toEqual(['Admin', 'Helfer']);
  expect(roleChips(roles, undefined)).toEqual([]);
});
