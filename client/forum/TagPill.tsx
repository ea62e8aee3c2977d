import type { ForumTag } from '../core/records';

/** A tag as its emoji and name, or the name alone. */
export function tagLabel(tag: ForumTag): string {
  return tag.emoji ? `${tag.emoji} ${tag.name}` : tag.name;
}

interface TagPillProps {
  tag: ForumTag;
  /** Given for a pill that can be chosen; a pill without it only shows the tag. */
  onClick?: () => void;
  active?: boolean;
}

export function TagPill({ tag, onClick, active = false }: TagPillProps) {
  if (!onClick) return <span className="forum-tag">{tagLabel(tag)}</span>;
  return (
    <button
      type="button"
      className={`forum-tag forum-tag-button${active ? ' active' : ''}`}
      aria-pressed={active}
      onClick={onClick}
    >
      {tagLabel(tag)}
    </button>
  );
}
