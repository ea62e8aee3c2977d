// Plain text with the server emojis it names drawn as their pictures, for lists outside the message
// list (pins, bookmarks) that show a message's text without its other mark-up.
import { mediaUrl } from '../core/mediaUrl';
import type { ServerEmoji } from '../core/records';
import { serverEmojiPieces } from '../core/serverEmojiText';
import './emojiText.css';

export function EmojiText({ text, emojis }: { text: string; emojis: readonly ServerEmoji[] }) {
  return (
    <>
      {serverEmojiPieces(text, emojis).map((piece, index) => {
        if (piece.kind === 'text') return piece.text;
        const label = `:${piece.emoji.name}:`;
        return (
          <img key={index} className="inline-server-emoji" src={mediaUrl(piece.emoji.url)} alt={label} title={label} />
        );
      })}
    </>
  );
}
