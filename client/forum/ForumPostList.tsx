// A forum channel's posts: the toolbar with the tag filter, the order and the layout, and the cards.
// Loaded whole each time the list is shown, then kept current by the gateway socket's forum frames.
import { useEffect, useMemo, useState } from 'react';
import { parseServerFrame } from '../core/gatewayFrames';
import { useGatewayStore } from '../core/gatewayStore';
import { sessionStore } from '../core/sessionStore';
import type { ForumPost, ForumTag, Id } from '../core/records';
import { CreatePostDialog } from './CreatePostDialog';
import { ForumPostCard } from './ForumPostCard';
import {
  DEFAULT_VIEW_PREFS,
  listPosts,
  listTags,
  saveViewPrefs,
  toggleUpvote,
  viewPrefs,
  type ForumSortMode,
  type ForumViewMode,
  type ForumViewPrefs,
} from './forumRequests';
import { applyPostListFrame } from './postListFrames';
import { filterByTag, sortPosts } from './postOrder';
import { TagPill } from './TagPill';

const SORT_CHOICES: readonly { mode: ForumSortMode; label: string }[] = [
  { mode: 'activity', label: 'Neueste Aktivität' },
  { mode: 'new', label: 'Neuester Post' },
  { mode: 'top', label: 'Top (Upvotes)' },
];

const LAYOUT_CHOICES: readonly { mode: ForumViewMode; icon: string; label: string }[] = [
  { mode: 'list', icon: '☰', label: 'Listenansicht' },
  { mode: 'gallery', icon: '▦', label: 'Galerieansicht' },
];

/** The post with the user's upvote flipped and the count following it. */
export function flipUpvote(post: ForumPost): ForumPost {
  const upvoted = !post.upvoted_by_me;
  return { ...post, upvoted_by_me: upvoted, upvotes: post.upvotes + (upvoted ? 1 : -1) };
}

/** Posts, tags and preferences, each loaded in parallel; a failed load leaves its part as it was. */
function useForumLoad(channelId: Id) {
  const [posts, setPosts] = useState<ForumPost[]>([]);
  const [tags, setTags] = useState<ForumTag[]>([]);
  const [prefs, setPrefs] = useState<ForumViewPrefs>(DEFAULT_VIEW_PREFS);
  const [loading, setLoading] = useState(true);

  useEffect(() => {
    let live = true;
    const ignore = () => undefined;
    void listPosts(channelId)
      .then((answer) => live && Array.isArray(answer) && setPosts(answer), ignore)
      .finally(() => live && setLoading(false));
    void listTags(channelId).then((answer) => live && Array.isArray(answer) && setTags(answer), ignore);
    void viewPrefs(channelId).then((answer) => live && setPrefs(answer), ignore);
    return () => {
      live = false;
    };
  }, [channelId]);

  useLivePosts(channelId, setPosts);
  return { posts, setPosts, tags, prefs, setPrefs, loading };
}

/** Other members' posts, replies, upvotes, pins and archiving, as the socket reports them. */
function useLivePosts(channelId: Id, setPosts: (change: (posts: ForumPost[]) => ForumPost[]) => void) {
  const socket = useGatewayStore((state) => state.socket);
  useEffect(() => {
    if (!socket) return;
    function onMessage(event: MessageEvent) {
      const frame = typeof event.data === 'string' ? parseServerFrame(event.data) : null;
      const own = sessionStore.getState().user?.id ?? null;
      if (frame) setPosts((held) => applyPostListFrame(held, frame, channelId, own));
    }
    socket.addEventListener('message', onMessage);
    return () => socket.removeEventListener('message', onMessage);
  }, [socket, channelId, setPosts]);
}

interface ForumPostListProps {
  channelId: Id;
  tagFilter: Id | null;
  onTagFilterChange: (tagId: Id | null) => void;
  onOpenPost: (post: ForumPost) => void;
}

export function ForumPostList({ channelId, tagFilter, onTagFilterChange, onOpenPost }: ForumPostListProps) {
  const { posts, setPosts, tags, prefs, setPrefs, loading } = useForumLoad(channelId);
  const [creating, setCreating] = useState(false);
  const shown = useMemo(() => sortPosts(filterByTag(posts, tagFilter), prefs.sortMode), [posts, tagFilter, prefs]);

  function changePrefs(change: Partial<ForumViewPrefs>) {
    const next = { ...prefs, ...change };
    setPrefs(next);
    saveViewPrefs(channelId, next).catch(() => undefined);
  }

  function upvote(post: ForumPost) {
    // Shown at once; a refused upvote keeps the change.
    setPosts((held) => held.map((entry) => (entry.id === post.id ? flipUpvote(entry) : entry)));
    toggleUpvote(post.id).catch(() => undefined);
  }

  return (
    <section className="chat-area forum-area" aria-label="Forum">
      <div className="forum-toolbar">
        {tags.length > 0 ? (
          <div className="forum-tag-row" role="group" aria-label="Tag-Filter">
            <button
              type="button"
              className={`forum-tag forum-tag-button${tagFilter === null ? ' active' : ''}`}
              aria-pressed={tagFilter === null}
              onClick={() => onTagFilterChange(null)}
            >
              Alle
            </button>
            {tags.map((tag) => (
              <TagPill key={tag.id} tag={tag} active={tag.id === tagFilter} onClick={() => onTagFilterChange(tag.id)} />
            ))}
          </div>
        ) : null}
        <div className="forum-toolbar-end">
          <select
            className="forum-sort"
            aria-label="Sortierung"
            value={prefs.sortMode}
            onChange={(event) => changePrefs({ sortMode: event.target.value as ForumSortMode })}
          >
            {SORT_CHOICES.map((choice) => (
              <option key={choice.mode} value={choice.mode}>
                {choice.label}
              </option>
            ))}
          </select>
          {LAYOUT_CHOICES.map((choice) => (
            <button
              key={choice.mode}
              type="button"
              className={`icon-button forum-layout-button${prefs.viewMode === choice.mode ? ' active' : ''}`}
              title={choice.label}
              aria-label={choice.label}
              aria-pressed={prefs.viewMode === choice.mode}
              onClick={() => changePrefs({ viewMode: choice.mode })}
            >
              {choice.icon}
            </button>
          ))}
          <button type="button" className="button-primary" onClick={() => setCreating(true)}>
            + Neuer Post
          </button>
        </div>
      </div>
      <div className="forum-body">
        {loading ? (
          <p className="forum-empty">Lädt...</p>
        ) : shown.length === 0 ? (
          <p className="forum-empty">Noch keine Posts in diesem Forum. Sei der/die Erste!</p>
        ) : (
          <div className={`forum-posts forum-posts-${prefs.viewMode}`}>
            {shown.map((post) => (
              <ForumPostCard
                key={post.id}
                post={post}
                layout={prefs.viewMode}
                onOpen={() => onOpenPost(post)}
                onUpvote={() => upvote(post)}
              />
            ))}
          </div>
        )}
      </div>
      {creating ? (
        <CreatePostDialog
          channelId={channelId}
          tags={tags}
          // The backend's frame of the new post may have come first.
          onCreated={(post) => setPosts((held) => [post, ...held.filter((entry) => entry.id !== post.id)])}
          onClose={() => setCreating(false)}
        />
      ) : null}
    </section>
  );
}
