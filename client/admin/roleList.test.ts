import { describe, expect, it } from 'vitest';
import type { Role } from '../core/records';
import { roleListAfterDrop, withoutRole, withRole } from './roleList';

const role = (id: string): Role => ({ id, name: id.toUpperCase(), color: '#99aab5', position: 0 });
const everyone: Role = { id: 'e', name: 'everyone', color: '#99aab5', position: 0 };
const [a, b, c, d] = ['a', 'b', 'c', 'd'].map(role) as [Role, Role, Role, Role];
const ids = (roles: Role[] | null) => roles?.map((entry) => entry.id) ?? null;

describe('role list after a drop', () => {
  it.each<[string, Role[], string, string, string[] | null]>([
    ['the top role onto the third row lands third', [a, b, c, d, everyone], 'a', 'c', ['b', 'c', 'a', 'd', 'e']],
    ['the third role onto the top row lands first', [a, b, c, d, everyone], 'c', 'a', ['c', 'a', 'b', 'd', 'e']],
    ['moving down lands below the target', [a, b, c, d, everyone], 'b', 'c', ['a', 'c', 'b', 'd', 'e']],
    ['moving up lands above the target', [a, b, c, d, everyone], 'd', 'b', ['a', 'd', 'b', 'c', 'e']],
    ['onto the last ordinary row', [a, b, c, d, everyone], 'a', 'd', ['b', 'c', 'd', 'a', 'e']],
    ['an everyone role listed first still ends last', [everyone, a, b, c], 'c', 'a', ['c', 'a', 'b', 'e']],
    ['a drop on itself changes nothing', [a, b, everyone], 'a', 'a', null],
    ['the everyone role is never moved', [a, b, everyone], 'e', 'a', null],
    ['nothing lands on the everyone role', [a, b, everyone], 'a', 'e', null],
    ['an unknown role changes nothing', [a, b, everyone], 'x', 'a', null],
  ])('%s', (_name, roles, dragged, target, expected) => {
    expect(ids(roleListAfterDrop(roles, dragged, target))).toEqual(expected);
  });

  it('leaves the given list as it was', () => {
    const roles = [a, b, c, everyone];
    roleListAfterDrop(roles, 'a', 'c');
    expect(ids(roles)).toEqual(['a', 'b', 'c', 'e']);
  });
});

it('replaces a role by id and removes one by id', () => {
  const stored = { ...b, name: 'Neu' };
  expect(withRole([a, b, c], stored)).toEqual([a, stored, c]);
  expect(ids(withoutRole([a, b, c], 'b'))).toEqual(['a', 'c']);
});
