// Gateway frames that are not chat state, re-broadcast inside the page as window events. Views subscribe
// while they are shown; an event nobody listens to is lost.
import type { Category, Channel, Id, IsoTime, Server, User } from './records';

type Frame<T extends string, Fields> = { type: T } & Fields;

/**
 * What a refusal of a sent message carries back: which frame was refused and its text, to be put back where
 * it was typed (a forum reply names its post). Absent when the refused frame was no message.
 */
export interface RefusedSend {
  refused?: 'send_message' | 'send_dm';
  content?: string;
  threadId?: Id;
}

export interface GatewayEventMap {
  user_updated: Partial<User> & { id: Id };
  /** The channel the history belongs to: its first message's, or the followed one when it is empty. */
  message_history: { channelId: Id | null };
  dm_received: null;
  dm_error: Frame<'dm_error', { error?: string } & RefusedSend>;
  /** A message, edit or poll the backend refused, with the reason in German. */
  message_error: Frame<'message_error', { channelId?: Id; error?: string } & RefusedSend>;
  friend_request: Frame<'friend_request', Record<string, unknown>>;
  friend_accepted: Frame<'friend_accepted', Record<string, unknown>>;
  voice_join_error: Frame<'voice_join_error', { error?: string }>;
  slowmode_error: Frame<'slowmode_error', { channelId: Id; retryAfter: number } & RefusedSend>;
  automod_blocked: Frame<'automod_blocked', { reason?: string } & RefusedSend>;
  timeout_active: Frame<'timeout_active', { until?: IsoTime } & RefusedSend>;
  /** The signed-in user was kicked or banned from a server. */
  removed_from_server: { serverId: Id; type: 'member_kicked' | 'member_banned' | 'server_deleted' };
  /** The id of the server whose members changed. */
  refresh_members: Id;
  member_role_updated: Frame<'member_role_updated', { serverId: Id }>;
  channel_created: Frame<'channel_created', { serverId: Id; channel: Channel }>;
  channel_updated: Partial<Channel> & { id: Id };
  channel_deleted: Frame<'channel_deleted', { serverId: Id; channelId: Id }>;
  category_created: Frame<'category_created', { serverId: Id; category: Category }>;
  category_updated: Frame<'category_updated', { serverId: Id; category: Category }>;
  /** The category is gone; its channels stay, below all categories. */
  category_deleted: Frame<'category_deleted', { serverId: Id; categoryId: Id }>;
  channels_reordered: Frame<'channels_reordered', { serverId: Id }>;
  categories_reordered: Frame<'categories_reordered', { serverId: Id }>;
  server_updated: Frame<'server_updated', { server: Partial<Server> & { id: Id } }>;
  event_cancelled: Frame<'event_cancelled', { serverId?: Id; eventId?: Id }>;
  /** The backend closed the connection for a reason of policy (too many connections or frames), in German. */
  connection_refused: { reason: string };
}

export type GatewayEventName = keyof GatewayEventMap;

export function emitGatewayEvent<K extends GatewayEventName>(name: K, detail: GatewayEventMap[K]): void {
  window.dispatchEvent(new CustomEvent(name, { detail }));
}

/** Listens to one re-broadcast frame. Returns the function that stops listening. */
export function onGatewayEvent<K extends GatewayEventName>(
  name: K,
  listener: (detail: GatewayEventMap[K]) => void,
): () => void {
  const handler = (event: Event) => listener((event as CustomEvent<GatewayEventMap[K]>).detail);
  window.addEventListener(name, handler);
  return () => window.removeEventListener(name, handler);
}
