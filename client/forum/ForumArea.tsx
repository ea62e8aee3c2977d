// A forum channel in the chat area: its post list, or the open post in its place. The chosen tag filter
// outlives opening a post; the shell mounts this anew for each forum channel, so nothing carries over
// from the previous forum.
import { useState } from 'react';
import type { ForumPost, Id } from '../core/records';
import { ForumPostList } from './ForumPostList';
import { ForumPostView, type RenderReplyContent } from './ForumPostView';
import './forum.css';

export interface ForumAreaProps {
  channelId: Id;
  openPost: ForumPost | null;
  isOwner: boolean;
  renderContent: RenderReplyContent;
  onOpenPost: (post: ForumPost) => void;
  onBack: () => void;
}

export function ForumArea({ channelId, openPost, isOwner, renderContent, onOpenPost, onBack }: ForumAreaProps) {
  const [tagFilter, setTagFilter] = useState<Id | null>(null);
  if (openPost) {
    return (
      <ForumPostView
        key={openPost.id}
        post={openPost}
        isOwner={isOwner}
        renderContent={renderContent}
        onBack={onBack}
      />
    );
  }
  return (
    <ForumPostList
      channelId={channelId}
      tagFilter={tagFilter}
      onTagFilterChange={setTagFilter}
      onOpenPost={onOpenPost}
    />
  );
}
