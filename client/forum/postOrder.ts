// Which posts the list shows and in which order. The whole list is loaded at once, so filtering and
// sorting happen here.
import type { ForumPost, Id } from '../core/records';
import type { ForumSortMode } from './forumRequests';

/** The posts carrying the tag, or all posts without a filter. */
export function filterByTag(posts: readonly ForumPost[], tagId: Id | null): ForumPost[] {
  if (tagId === null) return [...posts];
  return posts.filter((post) => post.tags.some((tag) => tag.id === tagId));
}

function time(value: string | null | undefined): number {
  const parsed = value ? Date.parse(value) : NaN;
  return Number.isNaN(parsed) ? 0 : parsed;
}

/** The number a post is ordered by, larger first. */
function sortKey(post: ForumPost, mode: ForumSortMode): number {
  switch (mode) {
    case 'top':
      return post.upvotes;
    case 'new':
      return time(post.created_at);
    case 'activity':
      return time(post.last_activity || post.created_at);
  }
}

/** Pinned posts first, then by the mode, largest key first; equal keys keep the given order. */
export function sortPosts(posts: readonly ForumPost[], mode: ForumSortMode): ForumPost[] {
  // Array.prototype.sort is stable, which keeps posts with equal keys in the backend's order.
  return [...posts].sort((a, b) => Number(b.pinned) - Number(a.pinned) || sortKey(b, mode) - sortKey(a, mode));
}
