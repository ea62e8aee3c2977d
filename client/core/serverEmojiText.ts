// Server emojis inside plain text: ":name:" stands for the emoji of that name on the message's server.
import type { ServerEmoji } from './records';

/** ":" name ":" of a server emoji. */
export const SERVER_EMOJI_SOURCE = ':([A-Za-z0-9_]+):';

export type EmojiTextPiece = { kind: 'text'; text: string } | { kind: 'emoji'; emoji: ServerEmoji };

/**
 * The text cut into plain runs and the server emojis it names. A name the server has no emoji for stays
 * text, as typed.
 */
export function serverEmojiPieces(text: string, emojis: readonly ServerEmoji[]): EmojiTextPiece[] {
  const pieces: EmojiTextPiece[] = [];
  let plain = '';
  let position = 0;
  for (const match of text.matchAll(new RegExp(SERVER_EMOJI_SOURCE, 'gu'))) {
    const emoji = emojis.find((candidate) => candidate.name === match[1]);
    if (!emoji) continue;
    plain += text.slice(position, match.index);
    if (plain) pieces.push({ kind: 'text', text: plain });
    plain = '';
    pieces.push({ kind: 'emoji', emoji });
    position = match.index + match[0].length;
  }
  plain += text.slice(position);
  if (plain) pieces.push({ kind: 'text', text: plain });
  return pieces;
}
