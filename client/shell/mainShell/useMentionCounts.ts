import { useUnreadStore } from '../../core/unreadStore';
import { mentionsByChannel } from '../unreadBadges';

/** The unread mentions of each channel, for the server tabs' and the channel list's badges. */
export function useMentionCounts() {
  const mentions = useUnreadStore((state) => state.mentions);
  return mentionsByChannel(mentions);
}
