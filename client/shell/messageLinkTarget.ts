// The jump to a message that a copied message link hands to "/app" (see MessageLinkPage).
import type { Id } from '../core/records';

export interface MessageLinkTarget {
  serverId: Id;
  channelId: Id;
  messageId: Id;
}

/** The jump a navigation to "/app" carries, when it carries one. */
export function messageLinkTarget(state: unknown): MessageLinkTarget | null {
  const jump = (state as { jump?: Partial<MessageLinkTarget> } | null)?.jump;
  if (!jump || typeof jump.serverId !== 'string' || typeof jump.channelId !== 'string') return null;
  if (typeof jump.messageId !== 'string') return null;
  return { serverId: jump.serverId, channelId: jump.channelId, messageId: jump.messageId };
}
