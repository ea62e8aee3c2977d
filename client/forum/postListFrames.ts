// What the gateway's forum frames change in a forum's post list: new posts, reply counts and activity,
// upvote counts, pins and archiving, as other members (or the user's other windows) make them.
import type { ServerFrame } from '../core/gatewayFrames';
import type { ForumPost, Id } from '../core/records';

function isPost(value: unknown): value is ForumPost {
  if (value === null || typeof value !== 'object') return false;
  const post = value as Partial<ForumPost>;
  return typeof post.id === 'string' && typeof post.title === 'string' && Array.isArray(post.tags);
}

/** The list with that post changed; the same list when it holds no such post. */
function changed(posts: ForumPost[], postId: unknown, change: (post: ForumPost) => ForumPost): ForumPost[] {
  if (typeof postId !== 'string' || !posts.some((post) => post.id === postId)) return posts;
  return posts.map((post) => (post.id === postId ? change(post) : post));
}

/**
 * The posts of the forum `channelId` after the frame; the same array when the frame is of another forum or
 * changes nothing. `ownUserId` tells the user's own upvote from another member's.
 */
export function applyPostListFrame(
  posts: ForumPost[],
  frame: ServerFrame,
  channelId: Id,
  ownUserId: Id | null,
): ForumPost[] {
  switch (frame.type) {
    case 'forum_post_created': {
      const post = frame.post;
      if (frame.channelId !== channelId || !isPost(post) || posts.some((held) => held.id === post.id)) return posts;
      // Made by someone else, the post's own upvote flag means nothing to this user.
      return [{ ...post, upvoted_by_me: false }, ...posts];
    }
    case 'forum_post_upvoted': {
      const { upvotes, upvoted, userId } = frame;
      if (frame.channelId !== channelId || typeof upvotes !== 'number') return posts;
      return changed(posts, frame.threadId, (post) => ({
        ...post,
        upvotes,
        upvoted_by_me: userId === ownUserId && typeof upvoted === 'boolean' ? upvoted : post.upvoted_by_me,
      }));
    }
    case 'new_thread_message': {
      const reply = frame.message as { created_at?: unknown } | null;
      const at = typeof reply?.created_at === 'string' ? reply.created_at : null;
      return changed(posts, frame.threadId, (post) => ({
        ...post,
        reply_count: post.reply_count + 1,
        last_activity: at ?? post.last_activity ?? null,
      }));
    }
    case 'forum_post_pinned':
      if (typeof frame.pinned !== 'boolean') return posts;
      return changed(posts, frame.threadId, (post) => ({ ...post, pinned: frame.pinned as boolean }));
    case 'forum_post_archived':
      if (typeof frame.archived !== 'boolean') return posts;
      return changed(posts, frame.threadId, (post) => ({ ...post, archived: frame.archived as boolean }));
    default:
      return posts;
  }
}
