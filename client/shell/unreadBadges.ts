// What the server tabs and the channel list show of the unread state.
import type { Id } from '../core/records';
import type { MentionEntry } from '../core/unreadStore';

/** Map channel id → number of its mention entries. */
export function mentionsByChannel(mentions: readonly MentionEntry[]): Map<Id, number> {
  const counts = new Map<Id, number>();
  for (const { channelId } of mentions) counts.set(channelId, (counts.get(channelId) ?? 0) + 1);
  return counts;
}

/** A count as a badge shows it: "9+" above 9. */
export function badgeText(count: number): string {
  return count > 9 ? '9+' : String(count);
}

export interface ServerTabMarks {
  /** "selected" 24 px, "unread" 8 px, or none. */
  pill: 'selected' | 'unread' | null;
  /** Sum of the mention counts over the server's channels. */
  mentions: number;
}

export function serverTabMarks(
  serverId: Id,
  selectedServerId: Id | null,
  serverChannelIds: ReadonlyMap<Id, readonly Id[]>,
  unreadChannels: ReadonlyMap<Id, number>,
  mentionCounts: ReadonlyMap<Id, number>,
  mutedServers: readonly Id[],
): ServerTabMarks {
  const channelIds = serverChannelIds.get(serverId) ?? [];
  const mentions = channelIds.reduce((sum, id) => sum + (mentionCounts.get(id) ?? 0), 0);
  if (serverId === selectedServerId) return { pill: 'selected', mentions };
  const unread = !mutedServers.includes(serverId) && channelIds.some((id) => (unreadChannels.get(id) ?? 0) > 0);
  return { pill: unread ? 'unread' : null, mentions };
}
