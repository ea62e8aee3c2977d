import { describe, expect, it } from 'vitest';
import { message } from '../core/testing/gatewayHarness';
import { badgeText, mentionsByChannel, serverTabMarks } from './unreadBadges';

describe('badges', () => {
  it.each([
    [1, '1'],
    [9, '9'],
    [10, '9+'],
    [12, '9+'],
  ])('%d shows %s', (count, text) => expect(badgeText(count)).toBe(text));

  it('counts mentions per channel', () => {
    const entries = ['c-1', 'c-2', 'c-1'].map((channelId, index) => ({ channelId, msg: message(`m${index}`) }));
    expect([...mentionsByChannel(entries)]).toEqual([
      ['c-1', 2],
      ['c-2', 1],
    ]);
  });
});

describe('serverTabMarks', () => {
  const ids = new Map([
    ['s-1', ['c-1', 'c-2']],
    ['s-2', ['c-3']],
  ]);
  const mentionCounts = new Map([
    ['c-1', 2],
    ['c-3', 1],
  ]);
  it.each([
    { name: 'selected wins', server: 's-1', selected: 's-1', unread: [], muted: [], pill: 'selected', mentions: 2 },
    { name: 'unread channel', server: 's-1', selected: null, unread: ['c-2'], muted: [], pill: 'unread', mentions: 2 },
    {
      name: 'muted: no pill, mentions still count',
      server: 's-1',
      selected: null,
      unread: ['c-1'],
      muted: ['s-1'],
      pill: null,
      mentions: 2,
    },
    { name: 'unread elsewhere', server: 's-2', selected: 's-1', unread: ['c-1'], muted: [], pill: null, mentions: 1 },
    { name: 'unknown server', server: 's-9', selected: null, unread: ['c-1'], muted: [], pill: null, mentions: 0 },
  ])('$name', ({ server, selected, unread, muted, pill, mentions }) => {
    const unreadChannels = new Map(unread.map((id) => [id, 3]));
    expect(serverTabMarks(server, selected, ids, unreadChannels, mentionCounts, muted)).toEqual({ pill, mentions });
  });
});
