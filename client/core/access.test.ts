import { describe, expect, it } from 'vitest';
import { canWrite, isOwner, isOwnMessage, memberPermissionBits, messageAuthorId } from './access';
import type { Member, Role } from './records';

const everyone = (permissions?: number): Role => ({
  id: 'r-every',
  name: 'everyone',
  color: '#99aab5',
  position: 0,
  permissions,
});
const role = (id: string, permissions: number | undefined, position = 1): Role => ({
  id,
  name: id,
  color: '#ff0000',
  position,
  permissions,
});
const member = (id: string, roles: Role[]): Member => ({ id, username: id, roles });

const alice = { id: 'u-alice' };
const server = { id: 's-1', owner_id: 'u-owner' };

describe('isOwner', () => {
  it.each([
    ['the owner of the open server', server, { id: 'u-owner' }, true],
    ['another user', server, alice, false],
    ['no open server', null, { id: 'u-owner' }, false],
    ['no signed-in user', server, null, false],
  ])('%s', (_name, openServer, user, expected) => {
    expect(isOwner(openServer, user)).toBe(expected);
  });
});

describe('memberPermissionBits', () => {
  const members = [
    member('u-alice', [everyone(3), role('mod', 4 | 8), role('helper', 4 | 256)]),
    member('u-bob', [everyone(3), role('admin', 128)]),
    member('u-carol', [everyone(1)]),
    member('u-dave', [everyone(), role('bare', undefined)]),
  ];

  it.each([
    ['the union of all roles of the member', server, members, alice, 1 | 2 | 4 | 8 | 256],
    ['only the signed-in member counts', server, members, { id: 'u-bob' }, 1 | 2 | 128],
    ['only the everyone role gives its bits', server, members, { id: 'u-carol' }, 1],
    ['roles without permissions add nothing', server, members, { id: 'u-dave' }, 0],
    ['user not in the list', server, members, { id: 'u-zoe' }, 0],
    ['member list not loaded', server, null, alice, 0],
    ['empty member list', server, [], alice, 0],
    ['no open server', null, members, alice, 0],
    ['no signed-in user', server, members, null, 0],
  ])('%s', (_name, openServer, list, user, expected) => {
    expect(memberPermissionBits(openServer, list, user)).toBe(expected);
  });
});

describe('canWrite', () => {
  const announcement = { is_announcement: true };
  const plain = { is_announcement: false };

  it.each([
    ['ordinary channel, no rights', plain, false, 0, true],
    ['channel without the flag', {}, false, 0, true],
    ['announcement channel, member with only the everyone bits', announcement, false, 3, false],
    ['announcement channel, bits without 128', announcement, false, 511 & ~128, false],
    ['announcement channel, administrator', announcement, false, 128, true],
    ['announcement channel, owner without bit 128', announcement, true, 0, true],
    ['direct conversation (no open channel)', null, false, 0, true],
  ])('%s', (_name, channel, owner, bits, expected) => {
    expect(canWrite(channel, owner, bits)).toBe(expected);
  });

  it('follows the helpers for a member whose only role is everyone', () => {
    const list = [member('u-alice', [everyone(3)])];
    const bits = memberPermissionBits(server, list, alice);
    expect(canWrite(announcement, isOwner(server, alice), bits)).toBe(false);
  });
});

describe('own messages', () => {
  it.each([
    ['channel message by the user', { user_id: 'u-alice' }, 'u-alice', true],
    ['channel message by another', { user_id: 'u-bob' }, 'u-bob', false],
    ['direct message sent by the user', { user_id: '', sender_id: 'u-alice' }, 'u-alice', true],
    ['direct message without user_id', { sender_id: 'u-bob' }, 'u-bob', false],
  ])('%s', (_name, message, author, own) => {
    expect(messageAuthorId(message)).toBe(author);
    expect(isOwnMessage(message, alice)).toBe(own);
  });

  it('nothing is own without a signed-in user', () => {
    expect(isOwnMessage({ user_id: 'u-alice' }, null)).toBe(false);
  });
});
