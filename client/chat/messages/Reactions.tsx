import type { MouseEvent } from 'react';
import type { Reaction, ServerEmoji } from '../../core/records';
import { mediaUrl } from '../../core/mediaUrl';

const SERVER_EMOJI = /^:([^:\s]+):$/;

/** A ":name:" reaction as the open server's emoji image when it has one; any other emoji as its text. */
export function ReactionEmoji({ emoji, serverEmojis }: { emoji: string; serverEmojis: readonly ServerEmoji[] }) {
  const name = SERVER_EMOJI.exec(emoji)?.[1];
  const image = name === undefined ? undefined : serverEmojis.find((entry) => entry.name === name);
  if (!image) return <>{emoji}</>;
  return <img className="reaction-emoji-img" src={mediaUrl(image.url)} alt={emoji} width={18} height={18} />;
}

interface ReactionsProps {
  reactions: readonly Reaction[];
  currentUserId: string | null;
  serverEmojis: readonly ServerEmoji[];
  onReact: (emoji: string) => void;
  onOpenPicker: (event: MouseEvent) => void;
}

export function Reactions({ reactions, currentUserId, serverEmojis, onReact, onOpenPicker }: ReactionsProps) {
  return (
    <div className="msg-reactions">
      {reactions.map((reaction) => {
        const own = currentUserId !== null && reaction.users.includes(currentUserId);
        return (
          <button
            key={reaction.emoji}
            type="button"
            className={`reaction-btn${own ? ' own' : ''}`}
            onClick={() => onReact(reaction.emoji)}
          >
            <ReactionEmoji emoji={reaction.emoji} serverEmojis={serverEmojis} />
            <span className="reaction-count">{reaction.count}</span>
          </button>
        );
      })}
      <button
        type="button"
        className="reaction-add-btn"
        aria-label="Reaktion hinzufügen"
        // The picker closes on a press or click elsewhere; its opener toggles it by its own click instead.
        onMouseDown={(event) => event.stopPropagation()}
        onClick={(event) => {
          event.stopPropagation();
          onOpenPicker(event);
        }}
      >
        +
      </button>
    </div>
  );
}
