import { memo, type KeyboardEvent } from 'react';
import { isOwnMessage, messageAuthorId } from '../../core/access';
import type { Id, ReplyPreview } from '../../core/records';
import { Avatar } from '../../shell/Avatar';
import { MessageBody } from '../content';
import type { ListMessage } from './messageRows';
import { PollCard } from './PollCard';
import { Reactions } from './Reactions';
import { shownAuthor, type RowContext } from './rowContext';

const REPLY_PREVIEW_LENGTH = 80;

const clock = new Intl.DateTimeFormat('de-DE', { hour: '2-digit', minute: '2-digit' });

export function messageTime(createdAt: string): string {
  const time = new Date(createdAt);
  return Number.isNaN(time.getTime()) ? '' : clock.format(time);
}

export interface MessageRowProps {
  message: ListMessage;
  dayLabel: string | null;
  grouped: boolean;
  dividerBefore: boolean;
  highlighted: boolean;
  hovered: boolean;
  /** The edit text while this message is being edited, else null. */
  editText: string | null;
  context: RowContext;
  onHover: (messageId: Id | null) => void;
}

function EditInput({ text, context }: { text: string; context: RowContext }) {
  function onKeyDown(event: KeyboardEvent<HTMLInputElement>) {
    if (event.key === 'Enter') {
      event.preventDefault();
      context.actions.saveEdit();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      context.actions.cancelEdit();
    }
  }
  return (
    <div className="msg-edit">
      <input
        className="msg-edit-input"
        aria-label="Nachricht bearbeiten"
        value={text}
        autoFocus
        onChange={(event) => context.actions.setEditText(event.target.value)}
        onKeyDown={onKeyDown}
      />
      <div className="msg-edit-hint">Enter speichern · Esc abbrechen</div>
    </div>
  );
}

function ReplyPreviewLine({ reply, context }: { reply: ReplyPreview; context: RowContext }) {
  const parts = (
    <>
      <span className="reply-preview-icon">↩</span>
      <span className="reply-preview-author">@{reply.username}</span>
      <span className="reply-preview-text">{reply.content.slice(0, REPLY_PREVIEW_LENGTH)}</span>
    </>
  );
  const answeredId = reply.id;
  // Older records name no answered message; their preview is text only, not a button that does nothing.
  if (!answeredId) return <div className="reply-preview">{parts}</div>;
  return (
    <button
      type="button"
      className="reply-preview reply-preview-link"
      onClick={() => context.actions.jumpToReply(answeredId)}
    >
      {parts}
    </button>
  );
}

function HoverActions({ message, context }: { message: ListMessage; context: RowContext }) {
  const { actions, currentUser, isOwner } = context;
  const own = isOwnMessage(message, currentUser);
  return (
    <div className="msg-hover-actions">
      <button
        type="button"
        title="Reaktion"
        // The picker closes on a press outside it; its openers toggle it by their own click instead.
        onMouseDown={(event) => event.stopPropagation()}
        onClick={(event) => {
          event.stopPropagation();
          actions.openReactionPicker(event, message);
        }}
      >
        😊
      </button>
      <button type="button" title="Antworten" onClick={() => actions.reply(message)}>
        ↩
      </button>
      {own ? (
        <button type="button" title="Bearbeiten" onClick={() => actions.startEdit(message)}>
          ✏️
        </button>
      ) : null}
      {own || isOwner ? (
        <button type="button" title="Löschen" onClick={() => actions.remove(message)}>
          🗑️
        </button>
      ) : null}
    </div>
  );
}

/** One message with its dividers; drawn again only when one of its own properties changes. */
export const MessageRow = memo(function MessageRow(props: MessageRowProps) {
  const { message, dayLabel, grouped, dividerBefore, highlighted, hovered, editText, context, onHover } = props;
  const { actions } = context;
  const author = shownAuthor(message, context);
  const authorName = author?.username ?? message.username;
  // A webhook is no account: there is no profile behind its name and picture, so neither opens one.
  const webhook = Boolean(message.webhook_id);
  const openProfile = () => {
    const id = author?.id ?? messageAuthorId(message);
    if (id) actions.openProfile(id);
  };
  const time = messageTime(message.created_at);
  const poll = 'poll' in message ? message.poll : null;
  const reactions = message.reactions ?? [];
  const classes = ['chat-message'];
  if (grouped) classes.push('grouped');
  if (highlighted) classes.push('msg-highlight');

  return (
    <>
      {dayLabel !== null ? (
        <div className="date-divider" role="separator">
          <span>{dayLabel}</span>
        </div>
      ) : null}
      {dividerBefore ? (
        <div className="new-messages-divider" role="separator">
          <span>Neue Nachrichten</span>
        </div>
      ) : null}
      <div
        id={`msg-${message.id}`}
        className={classes.join(' ')}
        onMouseEnter={() => onHover(message.id)}
        onMouseLeave={() => onHover(null)}
        onContextMenu={(event) => actions.openMenu(event, message)}
      >
        <div className="msg-gutter">
          {grouped ? (
            <span className="msg-time-small">{time}</span>
          ) : webhook ? (
            <Avatar src={author?.avatar} name={authorName} size={40} fallback={authorName ? undefined : '?'} />
          ) : (
            <button
              type="button"
              className="msg-avatar-btn"
              aria-label={`Profil von ${authorName}`}
              onClick={openProfile}
            >
              <Avatar src={author?.avatar} name={authorName} size={40} fallback={authorName ? undefined : '?'} />
            </button>
          )}
        </div>
        <div className="msg-main">
          {grouped ? null : (
            <div className="msg-header">
              {webhook ? (
                <>
                  <span className="msg-author msg-author-webhook">{authorName}</span>
                  <span className="msg-webhook-badge" title="Von einem Webhook gesendet">
                    WEBHOOK
                  </span>
                </>
              ) : (
                <button type="button" className="msg-author" onClick={openProfile}>
                  {authorName}
                </button>
              )}
              <span className="msg-time">{time}</span>
              {message.edited_at ? <span className="msg-edited">(bearbeitet)</span> : null}
              {message.pinned ? <span className="msg-pinned">📌</span> : null}
            </div>
          )}
          {message.reply_message ? <ReplyPreviewLine reply={message.reply_message} context={context} /> : null}
          {editText !== null ? (
            <EditInput text={editText} context={context} />
          ) : (
            <MessageBody message={message} {...context.content} />
          )}
          {poll ? (
            <PollCard
              poll={poll}
              canClose={isOwnMessage(message, context.currentUser) || context.isOwner}
              onVote={(optionId) => actions.vote(message, poll.id, optionId)}
              onClose={() => actions.closePoll(message, poll.id)}
            />
          ) : null}
          {reactions.length > 0 ? (
            <Reactions
              reactions={reactions}
              currentUserId={context.currentUser?.id ?? null}
              serverEmojis={context.serverEmojis}
              onReact={(emoji) => actions.react(message, emoji)}
              onOpenPicker={(event) => actions.openReactionPicker(event, message)}
            />
          ) : null}
        </div>
        {hovered && editText === null ? <HoverActions message={message} context={context} /> : null}
      </div>
    </>
  );
});
