import type { MouseEvent } from 'react';
import { mediaUrl } from '../core/mediaUrl';
import type { ForumPost } from '../core/records';
import { formatRelativeTime, replyCountText } from './cardTexts';
import type { ForumViewMode } from './forumRequests';
import { TagPill } from './TagPill';

/** The gallery picture: the first attachment when it is an image. */
function Thumbnail({ post }: { post: ForumPost }) {
  const first = post.attachments?.[0];
  if (first?.mimetype.startsWith('image/')) {
    return <img className="forum-card-thumbnail" src={mediaUrl(first.url)} alt="" />;
  }
  return (
    <div className="forum-card-thumbnail forum-card-thumbnail-empty" aria-hidden>
      📋
    </div>
  );
}

interface ForumPostCardProps {
  post: ForumPost;
  layout: ForumViewMode;
  onOpen: () => void;
  onUpvote: () => void;
}

export function ForumPostCard({ post, layout, onOpen, onUpvote }: ForumPostCardProps) {
  function upvote(event: MouseEvent) {
    // The card itself opens the post; the upvote does not.
    event.stopPropagation();
    onUpvote();
  }
  return (
    <article className={`forum-card forum-card-${layout}`} data-testid="forum-card" onClick={onOpen}>
      {layout === 'gallery' ? <Thumbnail post={post} /> : null}
      <div className="forum-card-body">
        <h3 className="forum-card-title">
          {post.pinned ? <span className="forum-pin">📌</span> : null}
          {post.title}
        </h3>
        {post.tags.length > 0 ? (
          <div className="forum-card-tags">
            {post.tags.map((tag) => (
              <TagPill key={tag.id} tag={tag} />
            ))}
          </div>
        ) : null}
        {layout === 'list' && post.preview_text ? <p className="forum-card-preview">{post.preview_text}</p> : null}
        <div className="forum-card-meta">
          <span>von {post.creator_name}</span>
          <span>·</span>
          <span>{replyCountText(post.reply_count)}</span>
          <span>·</span>
          <span>{formatRelativeTime(post.last_activity)}</span>
          <button
            type="button"
            className={`forum-upvote${post.upvoted_by_me ? ' active' : ''}`}
            aria-pressed={post.upvoted_by_me}
            onClick={upvote}
          >
            ▲ {post.upvotes}
          </button>
        </div>
      </div>
    </article>
  );
}
