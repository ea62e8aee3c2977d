// One open forum post: its header with the owner's pin and archive buttons, the replies, and the reply
// input. While open it reads the gateway socket itself for the post's new replies and flag changes.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { parseServerFrame, type ClientFrame } from '../core/gatewayFrames';
import { useGatewayStore } from '../core/gatewayStore';
import { mediaUrl } from '../core/mediaUrl';
import type { ForumPost, ThreadMessage } from '../core/records';
import { uniqueById } from '../core/uniqueById';
import { Avatar } from '../shell/Avatar';
import { threadMessages, toggleArchived, togglePinned } from './forumRequests';
import { TagPill } from './TagPill';
import { applyThreadFrame, type OpenThread } from './threadFrames';

// The platform's WebSocket ready state for an open connection.
const OPEN = 1;

/** Renders a reply's text with the chat's message mark-up. */
export type RenderReplyContent = (content: string) => ReactNode;

function ReplyAttachments({ reply }: { reply: ThreadMessage }) {
  if (!reply.attachments?.length) return null;
  return (
    <div className="forum-reply-attachments">
      {reply.attachments.map((attachment, index) =>
        attachment.mimetype.startsWith('image/') ? (
          <img key={index} className="forum-reply-image" src={mediaUrl(attachment.url)} alt={attachment.filename} />
        ) : (
          <a key={index} href={mediaUrl(attachment.url)} target="_blank" rel="noopener noreferrer">
            📎 {attachment.filename}
          </a>
        ),
      )}
    </div>
  );
}

function Reply({ reply, renderContent }: { reply: ThreadMessage; renderContent: RenderReplyContent }) {
  return (
    <li className="forum-reply" data-testid="forum-reply">
      <Avatar
        src={reply.avatar}
        name={reply.username}
        size={36}
        fallback={(reply.username || '?').charAt(0).toUpperCase()}
      />
      <div className="forum-reply-body">
        <strong className="forum-reply-author">{reply.username}</strong>
        {renderContent(reply.content)}
        <ReplyAttachments reply={reply} />
      </div>
    </li>
  );
}

/**
 * The replies and flags of the open post: loaded once, then kept current by the socket's frames. A reply
 * the backend refused is handed to `onRefused` to go back into the input.
 */
function useOpenThread(post: ForumPost, onRefused: (content: string) => void) {
  const [thread, setThread] = useState<OpenThread>({ replies: [], pinned: post.pinned, archived: post.archived });
  const [loading, setLoading] = useState(true);
  const socket = useGatewayStore((state) => state.socket);

  useEffect(() => {
    let live = true;
    threadMessages(post.id)
      .then((answer) => {
        if (!live || !Array.isArray(answer)) return;
        // A reply that arrived live before the list keeps its one place.
        setThread((held) => ({ ...held, replies: uniqueById([...answer, ...held.replies]) }));
      })
      .catch(() => undefined)
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [post.id]);

  useEffect(() => {
    if (!socket) return;
    function onMessage(event: MessageEvent) {
      const frame = typeof event.data === 'string' ? parseServerFrame(event.data) : null;
      if (!frame) return;
      if (frame.refused === 'send_message' && frame.threadId === post.id && typeof frame.content === 'string') {
        onRefused(frame.content);
      }
      setThread((held) => applyThreadFrame(held, frame, post.id));
    }
    socket.addEventListener('message', onMessage);
    return () => socket.removeEventListener('message', onMessage);
  }, [socket, post.id, onRefused]);

  return { thread, loading, socket };
}

interface ForumPostViewProps {
  post: ForumPost;
  isOwner: boolean;
  renderContent: RenderReplyContent;
  onBack: () => void;
}

export function ForumPostView({ post, isOwner, renderContent, onBack }: ForumPostViewProps) {
  const [text, setText] = useState('');
  // Something typed since stays; the refused reply goes before it (the input holds one line).
  const putBack = useCallback(
    (refused: string) =>
      setText((typed) => {
        if (typed.trim() === '') return refused;
        return typed === refused || typed.startsWith(`${refused} `) ? typed : `${refused} ${typed}`;
      }),
    [],
  );
  const { thread, loading, socket } = useOpenThread(post, putBack);
  const listRef = useRef<HTMLUListElement>(null);
  const count = thread.replies.length;

  useEffect(() => {
    const list = listRef.current;
    if (count > 0 && list && typeof list.scrollTo === 'function') {
      list.scrollTo({ top: list.scrollHeight, behavior: 'smooth' });
    }
  }, [count]);

  function send() {
    const content = text.trim();
    if (content === '' || thread.archived || !socket || socket.readyState !== OPEN) return;
    // The reply shows when the backend echoes it as "new_thread_message".
    socket.send(JSON.stringify({ type: 'send_message', content, threadId: post.id } satisfies ClientFrame));
    setText('');
  }

  return (
    <section className="chat-area forum-area forum-post-view" aria-label={post.title}>
      <header className="forum-post-header">
        <button type="button" className="button-secondary" onClick={onBack}>
          ← Zurück zur Übersicht
        </button>
        <h2 className="forum-post-title">
          {thread.pinned ? <span className="forum-pin">📌</span> : null}
          {post.title}
          {thread.archived ? <span className="forum-archived">Archiviert</span> : null}
        </h2>
        {post.tags.length > 0 ? (
          <div className="forum-card-tags">
            {post.tags.map((tag) => (
              <TagPill key={tag.id} tag={tag} />
            ))}
          </div>
        ) : null}
        {isOwner ? (
          <div className="forum-owner-buttons">
            <button
              type="button"
              className="button-secondary"
              onClick={() => void togglePinned(post.id).catch(() => undefined)}
            >
              {thread.pinned ? 'Entpinnen' : 'Anpinnen'}
            </button>
            <button
              type="button"
              className="button-secondary"
              onClick={() => void toggleArchived(post.id).catch(() => undefined)}
            >
              {thread.archived ? 'Reaktivieren' : 'Archivieren'}
            </button>
          </div>
        ) : null}
      </header>
      {post.content ? (
        <article className="forum-post-opening" aria-label="Beitrag">
          <strong className="forum-reply-author">{post.creator_name}</strong>
          {renderContent(post.content)}
        </article>
      ) : null}
      {loading ? <p className="forum-empty">Lädt...</p> : null}
      <ul className="forum-replies" ref={listRef} aria-label="Antworten">
        {thread.replies.map((reply) => (
          <Reply key={reply.id} reply={reply} renderContent={renderContent} />
        ))}
      </ul>
      {thread.archived ? null : (
        <div className="forum-reply-input">
          <input
            className="dialog-input"
            value={text}
            placeholder="Antworten..."
            aria-label="Antworten..."
            onChange={(event) => setText(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Enter') {
                event.preventDefault();
                send();
              }
            }}
          />
          <button type="button" className="button-primary" onClick={send}>
            Senden
          </button>
        </div>
      )}
    </section>
  );
}
