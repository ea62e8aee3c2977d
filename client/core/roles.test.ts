import { describe, expect, it } from 'vitest';
import type { Role } from './records';
import { colourRole, isEveryoneRole } from './roles';

const role = (name: string, position: number): Role => ({
  id: `r-${name}-${position}`,
  name,
  color: '#123456',
  position,
});

describe('isEveryoneRole', () => {
  it.each([
    ['everyone', true],
    ['Everyone', false],
    ['EVERYONE', false],
    [' everyone', false],
    ['moderator', false],
  ])('%s', (name, expected) => {
    expect(isEveryoneRole({ name })).toBe(expected);
  });
});

describe('colourRole', () => {
  it('is the highest role that is not the everyone role', () => {
    const roles = [role('everyone', 9), role('member', 1), role('mod', 5), role('helper', 3)];
    expect(colourRole({ roles })?.name).toBe('mod');
  });

  it('a role named in other letter case takes part like any other', () => {
    const roles = [role('everyone', 0), role('Everyone', 2), role('member', 1)];
    expect(colourRole({ roles })?.name).toBe('Everyone');
  });

  it('is null for a member with only the everyone role', () => {
    expect(colourRole({ roles: [role('everyone', 0)] })).toBeNull();
  });
});
