import type { ServerEmoji } from '../../core/records';
import { SERVER_EMOJI_SOURCE } from '../../core/serverEmojiText';
import { EMOJI_RUN_SOURCE } from './inlineTokens';

const MOST_PIECES = 10;
const SERVER_EMOJI_PIECE = new RegExp(`^${SERVER_EMOJI_SOURCE}$`, 'u');
const EMOJI_PIECE = new RegExp(`^${EMOJI_RUN_SOURCE}$`, 'u');

/** Whether the content is nothing but a few emoji, which are then drawn large. */
export function isEmojiOnly(content: string, serverEmojis: readonly Pick<ServerEmoji, 'name'>[]): boolean {
  const trimmed = content.trim();
  if (trimmed === '') return false;
  const pieces = trimmed.split(/\s+/u);
  if (pieces.length > MOST_PIECES) return false;
  return pieces.every((piece) => {
    const serverEmoji = SERVER_EMOJI_PIECE.exec(piece);
    if (serverEmoji) return serverEmojis.some((emoji) => emoji.name === serverEmoji[1]);
    return EMOJI_PIECE.test(piece);
  });
}
