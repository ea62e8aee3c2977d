import { describe, expect, it } from 'vitest';
import type { ForumPost } from '../core/records';
import type { ForumSortMode } from './forumRequests';
import { filterByTag, sortPosts } from './postOrder';
import { forumPost, helpTag, ideaTag } from './testing/forumFixtures';

const ids = (posts: ForumPost[]) => posts.map((entry) => entry.id);

describe('sortPosts', () => {
  const posts = [
    forumPost('a', { upvotes: 3, created_at: '2026-01-01T10:00:00Z', last_activity: '2026-01-05T10:00:00Z' }),
    forumPost('b', { upvotes: 7, created_at: '2026-01-03T10:00:00Z', last_activity: null }),
    forumPost('c', { upvotes: 3, created_at: '2026-01-02T10:00:00Z', last_activity: '2026-01-02T12:00:00Z' }),
  ];

  it.each<[ForumSortMode, string[]]>([
    // a and c tie on upvotes and keep the backend's order.
    ['top', ['b', 'a', 'c']],
    ['new', ['b', 'c', 'a']],
    // b has no activity and counts with its creation time, between a's activity and c's.
    ['activity', ['a', 'b', 'c']],
  ])('orders by "%s", largest first', (mode, expected) => {
    expect(ids(sortPosts(posts, mode))).toEqual(expected);
  });

  it('puts a pinned post with no upvotes above an unpinned one with 50', () => {
    const list = [
      forumPost('loud', { upvotes: 50 }),
      forumPost('pinned', { pinned: true }),
      forumPost('quiet', { upvotes: 1 }),
    ];
    expect(ids(sortPosts(list, 'top'))).toEqual(['pinned', 'loud', 'quiet']);
  });

  it('keeps the order the posts came in when every key is equal, pinned ones still first', () => {
    const list = ['p1', 'p2', 'p3', 'p4', 'p5'].map((id, index) =>
      forumPost(id, { upvotes: 2, pinned: index % 2 === 1 }),
    );
    expect(ids(sortPosts(list, 'top'))).toEqual(['p2', 'p4', 'p1', 'p3', 'p5']);
    expect(ids(list)).toEqual(['p1', 'p2', 'p3', 'p4', 'p5']);
  });
});

describe('filterByTag', () => {
  const posts = [
    forumPost('a', { tags: [helpTag] }),
    forumPost('b', { tags: [ideaTag, helpTag] }),
    forumPost('c', { tags: [ideaTag] }),
  ];

  it.each<[string | null, string[]]>([
    [null, ['a', 'b', 'c']],
    ['tag-help', ['a', 'b']],
    ['tag-idea', ['b', 'c']],
    // A tag no post carries, such as one of another forum.
    ['tag-elsewhere', []],
  ])('with the filter %s keeps %j', (tagId, expected) => {
    expect(ids(filterByTag(posts, tagId))).toEqual(expected);
  });
});
