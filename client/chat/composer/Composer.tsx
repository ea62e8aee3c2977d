// The composer area below the message list: pending attachment, reply target, toolbar, text and send.
import { Suspense, useCallback, useRef, useState, type RefObject } from 'react';
import type { GifServiceConfig } from '../../core/config';
import { lazyView } from '../../core/lazyView';
import type { AvailableSticker, Id, Role } from '../../core/records';
import { showToast } from '../../shell/toasts';
import type { ComposerTarget, PendingAttachment, ReplyTarget } from './composerTypes';
import type { MentionUser } from './mentions';
import { MessageInput } from './MessageInput';
import { SLASH_COMMANDS } from './slashCommands';
import './composer.css';

// Opened seldom, so they come with their first opening and the initial script does not carry them.
// The pickers, the emoji sets included, come with their first opening, out of the initial script.
const EmojiPicker = lazyView(() => import('../../shell/EmojiPicker'), 'EmojiPicker');
const GifPicker = lazyView(() => import('../pickers/GifPicker'), 'GifPicker');
const StickerPicker = lazyView(() => import('../pickers/StickerPicker'), 'StickerPicker');

/** What the "GIF" button says and shows when the build names no GIF service. */
export const GIF_SEARCH_OFF = 'Die GIF-Suche ist für diesen Client nicht eingerichtet.';

export const REPLY_PREVIEW_LENGTH = 60;

export function composerPlaceholder(canWrite: boolean, target: ComposerTarget): string {
  if (!canWrite) return '📢 Nur Admins können hier schreiben';
  return target.kind === 'dm' ? `Nachricht an @${target.username}` : `Nachricht in #${target.name}`;
}

/** The start of the answered message, cut between whole characters. */
export function replyPreview(content: string): string {
  const characters = Array.from(content);
  if (characters.length <= REPLY_PREVIEW_LENGTH) return content;
  return `${characters.slice(0, REPLY_PREVIEW_LENGTH).join('')}...`;
}

export interface ComposerProps {
  text: string;
  pendingAttachment: PendingAttachment | null;
  replyTarget: ReplyTarget | null;
  uploading: boolean;
  /** Percent of the running upload; null while unknown. */
  uploadProgress: number | null;
  slowmodeRemaining: number;
  canWrite: boolean;
  target: ComposerTarget;
  users: readonly MentionUser[];
  roles: readonly Role[];
  isOwner: boolean;
  /** The open server, whose own emojis the emoji picker offers too. */
  serverId: Id | null;
  /** The stickers the user may send; without any the sticker button is missing. */
  stickers: readonly AvailableSticker[];
  /** Where the GIF picker searches; null when the build names no GIF service. */
  gifService: GifServiceConfig | null;
  emojiPickerOpen: boolean;
  inputRef: RefObject<HTMLTextAreaElement | null>;
  onTextChange: (text: string) => void;
  /** A file chosen with "📎"; it replaces the pending one. */
  onPickFile: (file: File) => void;
  onToggleSpoiler: (isSpoiler: boolean) => void;
  onRemoveAttachment: () => void;
  onClearReply: () => void;
  onSend: () => void;
  onOpenPoll: () => void;
  /** A chosen sticker's text or GIF's address, to be sent at once. */
  onSendPicked: (content: string) => void;
  onEmojiPickerOpenChange: (open: boolean) => void;
}

function AttachmentBar({
  attachment,
  onToggleSpoiler,
  onRemove,
}: {
  attachment: PendingAttachment;
  onToggleSpoiler: (isSpoiler: boolean) => void;
  onRemove: () => void;
}) {
  const { file, isSpoiler } = attachment;
  return (
    <div className="pending-attachment-bar">
      <span aria-hidden>📎</span>
      <span className="pending-attachment-name">{file.name}</span>
      <span className="pending-attachment-size">({Math.round(file.size / 1024)}KB)</span>
      {file.type.startsWith('image/') ? (
        <label className="pending-attachment-spoiler">
          <input type="checkbox" checked={isSpoiler} onChange={(event) => onToggleSpoiler(event.target.checked)} />
          Spoiler
        </label>
      ) : null}
      <button type="button" className="composer-bar-close" aria-label="Anhang entfernen" onClick={onRemove}>
        ✕
      </button>
    </div>
  );
}

function ReplyBar({ target, onClear }: { target: ReplyTarget; onClear: () => void }) {
  return (
    <div className="reply-bar">
      <span aria-hidden>↩</span>
      <span className="reply-bar-text">
        Antwort an <strong>@{target.username}</strong>: {replyPreview(target.content)}
      </span>
      <button type="button" className="composer-bar-close" aria-label="Antwort abbrechen" onClick={onClear}>
        ✕
      </button>
    </div>
  );
}

export function Composer(props: ComposerProps) {
  const { text, canWrite, uploading, uploadProgress, slowmodeRemaining, inputRef } = props;
  const fileInput = useRef<HTMLInputElement>(null);
  const [openPicker, setOpenPicker] = useState<'gif' | 'sticker' | null>(null);
  const closePicker = useCallback(() => setOpenPicker(null), []);
  const toggle = (picker: 'gif' | 'sticker') => setOpenPicker((open) => (open === picker ? null : picker));
  const sendPicked = (content: string) => {
    props.onSendPicked(content);
    setOpenPicker(null);
  };

  const pickEmoji = (emoji: string) => {
    props.onTextChange(text + emoji);
    props.onEmojiPickerOpenChange(false);
    inputRef.current?.focus();
  };

  return (
    <div className="composer">
      {props.pendingAttachment ? (
        <AttachmentBar
          attachment={props.pendingAttachment}
          onToggleSpoiler={props.onToggleSpoiler}
          onRemove={props.onRemoveAttachment}
        />
      ) : null}
      {props.replyTarget ? <ReplyBar target={props.replyTarget} onClear={props.onClearReply} /> : null}
      <form
        className="chat-input-form"
        onSubmit={(event) => {
          event.preventDefault();
          props.onSend();
        }}
      >
        <button
          type="button"
          className="composer-button"
          title="Datei hochladen"
          aria-label="Datei hochladen"
          disabled={!canWrite}
          onClick={() => fileInput.current?.click()}
        >
          📎
        </button>
        <input
          ref={fileInput}
          type="file"
          hidden
          data-testid="composer-file"
          onChange={(event) => {
            const file = event.target.files?.[0];
            // Emptied so that choosing the same file again is still a change.
            event.target.value = '';
            if (file) props.onPickFile(file);
          }}
        />
        <span className="composer-emoji-anchor">
          <button
            type="button"
            className="composer-button"
            title="Emoji"
            aria-label="Emoji"
            aria-expanded={props.emojiPickerOpen}
            disabled={!canWrite}
            // The picker closes on a press outside it; this button toggles it by its own click instead.
            onMouseDown={(event) => event.stopPropagation()}
            onClick={() => props.onEmojiPickerOpenChange(!props.emojiPickerOpen)}
          >
            😊
          </button>
          {props.emojiPickerOpen ? (
            <Suspense fallback={null}>
              <EmojiPicker
                side="above"
                serverId={props.serverId ?? undefined}
                onPick={pickEmoji}
                onClose={() => props.onEmojiPickerOpenChange(false)}
              />
            </Suspense>
          ) : null}
        </span>
        {props.stickers.length > 0 ? (
          <span className="composer-emoji-anchor">
            <button
              type="button"
              className="composer-button"
              title="Sticker"
              aria-label="Sticker"
              aria-expanded={openPicker === 'sticker'}
              disabled={!canWrite}
              onMouseDown={(event) => event.stopPropagation()}
              onClick={() => toggle('sticker')}
            >
              🎭
            </button>
            {openPicker === 'sticker' ? (
              <Suspense fallback={null}>
                <StickerPicker stickers={props.stickers} onPick={sendPicked} onClose={closePicker} />
              </Suspense>
            ) : null}
          </span>
        ) : null}
        <span className="composer-emoji-anchor">
          <button
            type="button"
            className="composer-button composer-gif-button"
            title={props.gifService ? 'GIF' : GIF_SEARCH_OFF}
            aria-label="GIF"
            aria-expanded={openPicker === 'gif'}
            disabled={!canWrite}
            onMouseDown={(event) => event.stopPropagation()}
            onClick={() => (props.gifService ? toggle('gif') : showToast(GIF_SEARCH_OFF, 'info'))}
          >
            GIF
          </button>
          {openPicker === 'gif' && props.gifService ? (
            <Suspense fallback={null}>
              <GifPicker service={props.gifService} onPick={sendPicked} onClose={closePicker} />
            </Suspense>
          ) : null}
        </span>
        <button
          type="button"
          className="composer-button"
          title="Umfrage erstellen"
          aria-label="Umfrage erstellen"
          disabled={!canWrite}
          onClick={props.onOpenPoll}
        >
          📊
        </button>
        <MessageInput
          value={text}
          onChange={props.onTextChange}
          onSubmit={props.onSend}
          placeholder={composerPlaceholder(canWrite, props.target)}
          users={props.users}
          roles={props.roles}
          commands={SLASH_COMMANDS}
          isOwner={props.isOwner}
          disabled={!canWrite}
          inputRef={inputRef}
        />
        {uploading ? (
          <span className="composer-uploading" role="status">
            {uploadProgress === null ? 'Lädt...' : `Lädt... ${uploadProgress} %`}
          </span>
        ) : null}
        {slowmodeRemaining > 0 ? <span className="slowmode-countdown">⏱️ {slowmodeRemaining}s</span> : null}
        <button
          type="submit"
          className="chat-send-btn"
          title="Senden"
          aria-label="Senden"
          disabled={!canWrite || uploading}
        >
          ➤
        </button>
      </form>
    </div>
  );
}
