import type { Channel, Role, ServerEmoji, Sticker } from '../../core/records';

/** What the renderer needs to know about the open server and the signed-in user. */
export interface ContentContext {
  serverEmojis: readonly ServerEmoji[];
  serverStickers: readonly Sticker[];
  currentUsername: string;
  roles: readonly Role[];
  channels: readonly Channel[];
  /** Called with the channel when a channel mention is clicked. */
  onChannelClick: (channel: Channel) => void;
}

export interface MessageContentInput extends ContentContext {
  content: string;
}
