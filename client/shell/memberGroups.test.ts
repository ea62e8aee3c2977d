import { describe, expect, it } from 'vitest';
import type { Role } from '../core/records';
import { groupMembers, topRole, type ListedMember } from './memberGroups';

const everyone: Role = { id: 'r-all', name: 'everyone', color: '#99aab5', position: 0, hoist: true };
const admin: Role = { id: 'r-admin', name: 'Admin', color: '#ef4444', position: 30, hoist: true, icon: '🛡️' };
const mod: Role = { id: 'r-mod', name: 'Moderatoren', color: '#3b82f6', position: 20, hoist: true };
const vip: Role = { id: 'r-vip', name: 'vip', color: '', position: 10, hoist: true };
const helper: Role = { id: 'r-helper', name: 'Helfer', color: '#10b981', position: 40, hoist: false };

function member(username: string, roles: Role[] = [everyone]): ListedMember {
  return { id: `u-${username}`, username, roles };
}

type Case = [
  name: string,
  members: ListedMember[],
  online: string[],
  ownId: string | null,
  groups: { label: string; color: string | null; online: boolean; names: string[] }[],
];

const cases: Case[] = [
  ['an empty list has no groups', [], [], null, []],
  [
    'a member with two hoisted roles is listed once, under the higher',
    [member('bea', [everyone, mod, admin]), member('carl', [everyone, mod])],
    ['u-bea', 'u-carl'],
    null,
    [
      { label: '🛡️ ADMIN', color: '#ef4444', online: true, names: ['bea'] },
      { label: 'MODERATOREN', color: '#3b82f6', online: true, names: ['carl'] },
    ],
  ],
  [
    'a lower role held only by members placed higher up gets no group',
    [member('bea', [everyone, admin, mod])],
    ['u-bea'],
    null,
    [{ label: '🛡️ ADMIN', color: '#ef4444', online: true, names: ['bea'] }],
  ],
  [
    'online without a hoisted role goes to ONLINE; hoisted but offline goes to OFFLINE',
    [member('dora'), member('emil', [everyone, admin]), member('fritz', [everyone, helper])],
    ['u-dora', 'u-fritz'],
    null,
    [
      { label: 'ONLINE', color: null, online: true, names: ['dora', 'fritz'] },
      { label: 'OFFLINE', color: null, online: false, names: ['emil'] },
    ],
  ],
  [
    'the signed-in user counts as online before the gateway reports anyone',
    [member('me', [everyone, mod]), member('other', [everyone, mod])],
    [],
    'u-me',
    [
      { label: 'MODERATOREN', color: '#3b82f6', online: true, names: ['me'] },
      { label: 'OFFLINE', color: null, online: false, names: ['other'] },
    ],
  ],
  [
    'a higher role that is not hoisted does not hide the hoisted one',
    [member('gus', [helper, vip, everyone])],
    ['u-gus'],
    null,
    [{ label: 'VIP', color: null, online: true, names: ['gus'] }],
  ],
  [
    'a hoisted "everyone" makes no group',
    [member('hanna')],
    ['u-hanna'],
    null,
    [{ label: 'ONLINE', color: null, online: true, names: ['hanna'] }],
  ],
  [
    'names sort by locale, not by code point',
    [member('Zoe'), member('Ärger'), member('bert'), member('Anna'), member('Ülli'), member('ute')],
    ['u-Zoe', 'u-Ärger', 'u-bert', 'u-Anna'],
    null,
    [
      { label: 'ONLINE', color: null, online: true, names: ['Anna', 'Ärger', 'bert', 'Zoe'] },
      { label: 'OFFLINE', color: null, online: false, names: ['Ülli', 'ute'] },
    ],
  ],
  [
    'plain users without roles fall into ONLINE and OFFLINE',
    [
      { id: 'u-ida', username: 'ida' },
      { id: 'u-jan', username: 'jan' },
    ],
    ['u-jan'],
    null,
    [
      { label: 'ONLINE', color: null, online: true, names: ['jan'] },
      { label: 'OFFLINE', color: null, online: false, names: ['ida'] },
    ],
  ],
];

describe('groupMembers', () => {
  it.each(cases)('%s', (_name, members, online, ownId, expected) => {
    const groups = groupMembers(members, new Set(online), ownId);
    expect(
      groups.map((group) => ({
        label: group.label,
        color: group.color,
        online: group.online,
        names: group.members.map((entry) => entry.username),
      })),
    ).toEqual(expected);
  });

  it('keys a role group by the role id and the others by "online" and "offline"', () => {
    const groups = groupMembers(
      [member('a', [everyone, mod]), member('b'), member('c')],
      new Set(['u-a', 'u-b']),
      null,
    );
    expect(groups.map((group) => group.key)).toEqual(['r-mod', 'online', 'offline']);
  });

  it('leaves the given list in its order', () => {
    const members = [member('zora'), member('anton')];
    groupMembers(members, new Set(), null);
    expect(members.map((entry) => entry.username)).toEqual(['zora', 'anton']);
  });
});

describe('topRole', () => {
  it.each([
    ['the highest by position, hoisted or not', [everyone, vip, helper, mod], 'r-helper'],
    ['none but "everyone" gives none', [everyone], null],
    ['no roles at all gives none', [], null],
  ])('%s', (_name, roles, id) => {
    expect(topRole(member('x', roles))?.id ?? null).toBe(id);
  });
});
