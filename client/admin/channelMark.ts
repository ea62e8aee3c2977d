import type { Channel } from '../core/records';

/** What stands before a channel's name in the channel dialogs: "🔊" for a voice channel, "#" for any other. */
export function channelMark(channel: Pick<Channel, 'type'>): string {
  return channel.type === 'voice' ? '🔊' : '#';
}
