import { describe, expect, it } from 'vitest';
import type { ServerFrame } from '../core/gatewayFrames';
import type { ForumPost } from '../core/records';
import { applyPostListFrame } from './postListFrames';
import { forumPost } from './testing/forumFixtures';

const held = (): ForumPost[] => [
  forumPost('p-1', { upvotes: 2, upvoted_by_me: true, reply_count: 3 }),
  forumPost('p-2'),
];
const apply = (frame: ServerFrame, posts = held()) => applyPostListFrame(posts, frame, 'c-forum', 'u-me');

describe('applyPostListFrame', () => {
  it.each<[string, ServerFrame, (posts: ForumPost[]) => unknown, unknown]>([
    [
      'a new post of this forum goes on top',
      { type: 'forum_post_created', channelId: 'c-forum', post: forumPost('p-9', { title: 'Neu' }) },
      (posts) => posts.map((post) => post.id),
      ['p-9', 'p-1', 'p-2'],
    ],
    [
      'a reply counts and moves the activity',
      {
        type: 'new_thread_message',
        threadId: 'p-1',
        message: { id: 'r-1', content: 'Ja', created_at: '2026-02-02T10:00:00Z' },
      },
      (posts) => [posts[0]?.reply_count, posts[0]?.last_activity],
      [4, '2026-02-02T10:00:00Z'],
    ],
    [
      "another member's upvote changes the count, not the own mark",
      { type: 'forum_post_upvoted', channelId: 'c-forum', threadId: 'p-1', upvotes: 3, userId: 'u-bob', upvoted: true },
      (posts) => [posts[0]?.upvotes, posts[0]?.upvoted_by_me],
      [3, true],
    ],
    [
      'the own upvote from another window sets the own mark',
      { type: 'forum_post_upvoted', channelId: 'c-forum', threadId: 'p-1', upvotes: 1, userId: 'u-me', upvoted: false },
      (posts) => [posts[0]?.upvotes, posts[0]?.upvoted_by_me],
      [1, false],
    ],
    ['a pin shows', { type: 'forum_post_pinned', threadId: 'p-2', pinned: true }, (posts) => posts[1]?.pinned, true],
    [
      'archiving shows',
      { type: 'forum_post_archived', threadId: 'p-2', archived: true },
      (posts) => posts[1]?.archived,
      true,
    ],
  ])('%s', (_name, frame, read, expected) => {
    expect(read(apply(frame))).toEqual(expected);
  });

  it.each<[string, ServerFrame]>([
    ['a post of another forum', { type: 'forum_post_created', channelId: 'c-other', post: forumPost('p-9') }],
    [
      'a post already held (the own one, added by its dialog)',
      { type: 'forum_post_created', channelId: 'c-forum', post: forumPost('p-2') },
    ],
    ['a post frame without a post', { type: 'forum_post_created', channelId: 'c-forum', post: { id: 'p-9' } }],
    ['an upvote in another forum', { type: 'forum_post_upvoted', channelId: 'c-other', threadId: 'p-1', upvotes: 9 }],
    ['a reply to a post not listed', { type: 'new_thread_message', threadId: 'p-7', message: { id: 'r-1' } }],
    ['a pin without its flag', { type: 'forum_post_pinned', threadId: 'p-1' }],
    ['a chat message', { type: 'new_message', message: { id: 'm-1' } }],
  ])('%s changes nothing', (_name, frame) => {
    const posts = held();
    expect(apply(frame, posts)).toBe(posts);
  });
});
