// The forum's REST requests: a forum channel's posts, tags and view preferences, creating a post, and the
// actions on one post. Each answers the backend's data or rejects; a refusal carries the backend's German
// text as `error`.
import { apiClient } from '../core/apiClient';
import { apiPath } from '../core/apiPath';
import type { ForumPost, ForumTag, Id, ThreadMessage } from '../core/records';

export type ForumViewMode = 'list' | 'gallery';
export type ForumSortMode = 'activity' | 'new' | 'top';

export interface ForumViewPrefs {
  viewMode: ForumViewMode;
  sortMode: ForumSortMode;
}

export const DEFAULT_VIEW_PREFS: ForumViewPrefs = { viewMode: 'list', sortMode: 'activity' };

/** The preferences as the backend reads them out, in snake case. */
interface StoredViewPrefs {
  view_mode?: ForumViewMode | null;
  sort_mode?: ForumSortMode | null;
}

export interface NewForumPost {
  title: string;
  content: string;
  /** In the order the user chose them. */
  tagIds: Id[];
}

export async function listPosts(channelId: Id): Promise<ForumPost[]> {
  return (await apiClient.get<ForumPost[]>(apiPath`/channels/${channelId}/forum/posts`)).data;
}

export async function listTags(channelId: Id): Promise<ForumTag[]> {
  return (await apiClient.get<ForumTag[]>(apiPath`/channels/${channelId}/forum/tags`)).data;
}

/** The user's layout and order for this forum; a missing value is its default. */
export async function viewPrefs(channelId: Id): Promise<ForumViewPrefs> {
  const stored = (await apiClient.get<StoredViewPrefs | null>(apiPath`/channels/${channelId}/forum/view-prefs`)).data;
  return {
    viewMode: stored?.view_mode || DEFAULT_VIEW_PREFS.viewMode,
    sortMode: stored?.sort_mode || DEFAULT_VIEW_PREFS.sortMode,
  };
}

/** Stores both preferences; they are written in camel case. */
export async function saveViewPrefs(channelId: Id, prefs: ForumViewPrefs): Promise<void> {
  await apiClient.put(apiPath`/channels/${channelId}/forum/view-prefs`, {
    viewMode: prefs.viewMode,
    sortMode: prefs.sortMode,
  });
}

export async function createPost(channelId: Id, post: NewForumPost): Promise<ForumPost> {
  return (await apiClient.post<ForumPost>(apiPath`/channels/${channelId}/forum/posts`, post)).data;
}

/** Flips the user's upvote on the post. */
export async function toggleUpvote(postId: Id): Promise<void> {
  await apiClient.post(apiPath`/forum/posts/${postId}/upvote`);
}

/** Flips the post's pinned flag; the new state arrives as "forum_post_pinned". */
export async function togglePinned(postId: Id): Promise<void> {
  await apiClient.post(apiPath`/forum/posts/${postId}/pin`);
}

/** Flips the post's archived flag; the new state arrives as "forum_post_archived". */
export async function toggleArchived(postId: Id): Promise<void> {
  await apiClient.post(apiPath`/forum/posts/${postId}/archive`);
}

export async function threadMessages(postId: Id): Promise<ThreadMessage[]> {
  return (await apiClient.get<ThreadMessage[]>(apiPath`/threads/${postId}/messages`)).data;
}
