import type { Channel, Role, ServerEmoji, Sticker } from '../../core/records';
import type { ContentContext } from './contentInput';

export const wave: ServerEmoji = { id: 'e-1', name: 'wave', url: '/uploads/emojis/wave.png' };
export const catSticker: Sticker = { id: 'st-1', name: 'Winkekatze', url: '/uploads/stickers/cat.png' };
export const mods: Role = { id: 'r-1', name: 'Mods', color: '#ff0000', position: 2 };
export const general: Channel = { id: 'c-1', server_id: 's-1', name: 'allgemein', type: 'text', position: 0 };

/** A server with one emoji, one sticker, one role and one channel; the reader is "Anna". */
export function contentContext(fields: Partial<ContentContext> = {}): ContentContext {
  return {
    serverEmojis: [wave],
    serverStickers: [catSticker],
    currentUsername: 'Anna',
    roles: [mods],
    channels: [general],
    onChannelClick: () => {},
    ...fields,
  };
}
