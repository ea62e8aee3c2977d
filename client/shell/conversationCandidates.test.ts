import { describe, expect, it } from 'vitest';
import type { Friendship } from './friendRequests';
import {
  conversationCandidates,
  customStatusLine,
  nameMatches,
  partnerColour,
  previewLine,
} from './conversationCandidates';
import { PRESENCE } from './presence';

const friendship = (id: string, otherId: string, username: string, status: Friendship['status'] = 'accepted') => ({
  id,
  other_id: otherId,
  username,
  avatar: null,
  status,
});

describe('conversationCandidates', () => {
  it('lists a friend who is also a user once, at the first place, with the values of the later entry', () => {
    const friends = [friendship('f-1', 'u-bob', 'bob'), friendship('f-2', 'u-cleo', 'cleo')];
    const users = [
      { id: 'u-dave', username: 'dave' },
      { id: 'u-bob', username: 'bobby', avatar: '/uploads/bob.png' },
    ];

    expect(conversationCandidates(friends, users, 'u-me')).toEqual([
      { id: 'u-bob', username: 'bobby', avatar: '/uploads/bob.png' },
      { id: 'u-cleo', username: 'cleo', avatar: null },
      { id: 'u-dave', username: 'dave', avatar: null },
    ]);
  });

  it('never lists the signed-in user, whether as a user or as a friend, nor a pending friendship', () => {
    const friends = [friendship('f-1', 'u-me', 'alice'), friendship('f-2', 'u-eve', 'eve', 'pending')];
    const users = [
      { id: 'u-me', username: 'alice' },
      { id: 'u-bob', username: 'bob' },
    ];

    expect(conversationCandidates(friends, users, 'u-me').map((candidate) => candidate.id)).toEqual(['u-bob']);
  });
});

it.each([
  ['Bob', 'bo', true],
  ['bob', 'OB', true],
  ['bob', '', true],
  ['bob', 'bx', false],
])('the name %s matches the filter "%s": %s', (name, filter, matches) => {
  expect(nameMatches(name, filter)).toBe(matches);
});

it.each([
  ['a message of the partner', { last_message: 'Hallo', last_sender_id: 'u-bob' }, 'Hallo'],
  ['an own message', { last_message: 'Hallo', last_sender_id: 'u-me' }, 'Du: Hallo'],
  ['an attachment of the partner', { last_message: '', last_sender_id: 'u-bob' }, '[Anhang]'],
  ['an own attachment', { last_message: '', last_sender_id: 'u-me' }, 'Du: [Anhang]'],
  ['a provisional entry', { last_message: '', last_sender_id: null }, '[Anhang]'],
])('the preview of %s reads "%s"', (_case, entry, line) => {
  expect(previewLine(entry, 'u-me')).toBe(line);
});

it.each([
  [{ custom_status_emoji: '🎧', custom_status: 'Musik' }, '🎧 Musik'],
  [{ custom_status: 'Musik' }, 'Musik'],
  [{ custom_status_emoji: '🎧' }, '🎧 '],
  [{ custom_status: null, custom_status_emoji: null }, ''],
])('the custom status %j reads "%s"', (user, line) => {
  expect(customStatusLine(user)).toBe(line);
});

it('colours a partner by the status of their online entry, and offline when they have none', () => {
  const online = new Map([
    ['u-bob', { status: 'dnd' as const }],
    ['u-cleo', {}],
  ]);
  expect(partnerColour('u-bob', online)).toBe(PRESENCE.dnd.colour);
  expect(partnerColour('u-cleo', online)).toBe(PRESENCE.online.colour);
  expect(partnerColour('u-dave', online)).toBe(PRESENCE.offline.colour);
});
