import { useState } from 'react';
import type { Bookmark, Id, ServerEmoji } from '../core/records';
import { Avatar } from '../shell/Avatar';
import { EmojiText } from '../shell/EmojiText';
import { dateOnly, matchingBookmarks, textOrAttachment } from './resultText';
import { removeBookmark } from './searchRequests';
import './search.css';

interface BookmarksPanelProps {
  bookmarks: readonly Bookmark[];
  /** The emojis of each server that holds a bookmarked message, by server id; a server not in it shows ":name:". */
  emojisByServer?: ReadonlyMap<Id, readonly ServerEmoji[]>;
  onOpen: (bookmark: Bookmark) => void;
  /** A bookmark was removed; the list is loaded again. */
  onRemoved: () => void;
  onClose: () => void;
}

const NO_EMOJIS: readonly ServerEmoji[] = [];
const NO_SERVER_EMOJIS: ReadonlyMap<Id, readonly ServerEmoji[]> = new Map();

function BookmarkEntry({
  bookmark,
  emojis,
  onOpen,
  onRemove,
}: {
  bookmark: Bookmark;
  emojis: readonly ServerEmoji[];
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
      <p className="bookmark-content">
        <EmojiText text={textOrAttachment(bookmark.content)} emojis={emojis} />
      </p>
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
export function BookmarksPanel(props: BookmarksPanelProps) {
  const { bookmarks, emojisByServer = NO_SERVER_EMOJIS, onOpen, onRemoved, onClose } = props;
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
              emojis={emojisByServer.get(bookmark.server_id) ?? NO_EMOJIS}
              onOpen={() => onOpen(bookmark)}
              onRemove={() => void remove(bookmark.message_id)}
            />
          ))}
        </ul>
      )}
    </aside>
  );
}
