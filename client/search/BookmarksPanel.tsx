import { useState } from 'react';
import type { Bookmark, Id } from '../core/records';
import { Avatar } from '../shell/Avatar';
import { dateOnly, matchingBookmarks, textOrAttachment } from './resultText';
import { removeBookmark } from './searchRequests';
import './search.css';

interface BookmarksPanelProps {
  bookmarks: readonly Bookmark[];
  onOpen: (bookmark: Bookmark) => void;
  /** A bookmark was removed; the list is loaded again. */
  onRemoved: () => void;
  onClose: () => void;
}

function BookmarkEntry({
  bookmark,
  onOpen,
  onRemove,
}: {
  bookmark: Bookmark;
  onOpen: () => void;
  onRemove: () => void;
}) {
  return (
    <li className="bookmark-entry" onClick={onOpen}>
      <div className="bookmark-head">
        <Avatar src={bookmark.avatar} name={bookmark.username} size={24} />
        <span className="bookmark-author">{bookmark.username}</span>
        <span className="bookmark-channel">#{bookmark.channel_name}</span>
        <span className="bookmark-date">{dateOnly(bookmark.msg_created_at)}</span>
      </div>
      <p className="bookmark-content">{textOrAttachment(bookmark.content)}</p>
      {bookmark.note ? <p className="bookmark-note">📝 {bookmark.note}</p> : null}
      <button
        type="button"
        className="bookmark-remove"
        onClick={(event) => {
          event.stopPropagation();
          onRemove();
        }}
      >
        Entfernen
      </button>
    </li>
  );
}

/** The user's bookmarks at the right edge, with a filter; a click on one goes to its message. */
export function BookmarksPanel({ bookmarks, onOpen, onRemoved, onClose }: BookmarksPanelProps) {
  const [filter, setFilter] = useState('');
  const shown = matchingBookmarks(bookmarks, filter);

  async function remove(messageId: Id) {
    try {
      await removeBookmark(messageId);
    } catch {
      return;
    }
    onRemoved();
  }

  return (
    <aside className="side-panel bookmarks-panel" aria-label="Lesezeichen">
      <header className="side-panel-head">
        <span>🔖</span>
        <span className="side-panel-title">Lesezeichen</span>
        <button type="button" className="icon-button" aria-label="Schließen" onClick={onClose}>
          ✕
        </button>
      </header>
      <input
        className="side-panel-filter"
        placeholder="Lesezeichen suchen..."
        aria-label="Lesezeichen suchen..."
        value={filter}
        onChange={(event) => setFilter(event.target.value)}
      />
      {bookmarks.length === 0 ? (
        <p className="side-panel-empty">Noch keine Lesezeichen</p>
      ) : shown.length === 0 ? (
        <p className="side-panel-empty">Keine Treffer</p>
      ) : (
        <ul className="side-panel-list">
          {shown.map((bookmark) => (
            <BookmarkEntry
              key={bookmark.id}
              bookmark={bookmark}
              onOpen={() => onOpen(bookmark)}
              onRemove={() => void remove(bookmark.message_id)}
            />
          ))}
        </ul>
      )}
    </aside>
  );
}
