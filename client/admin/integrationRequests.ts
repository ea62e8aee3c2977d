// The requests of the features the backend runs on its own: the audit log, webhooks, reaction roles and
// AutoMod. Each resolves with the backend's answer or rejects with its error.
import { apiClient } from '../core/apiClient';
import { apiPath } from '../core/apiPath';
import type { Id, IsoTime } from '../core/records';

/** One moderation or administration action as the audit log records it. */
export interface AuditLogEntry {
  id: Id;
  action: string;
  /** Who acted; may be empty. */
  username?: string | null;
  /** Further facts; may be empty. */
  details?: Record<string, unknown> | null;
  created_at: IsoTime;
  /** The names that what the details name by id has now; an id missing here names something gone. */
  names?: Record<Id, string> | null;
}

/** How many entries one page of the audit log holds; a shorter page is the log's oldest. */
export const AUDIT_LOG_PAGE = 50;

/** A webhook through which an outside application posts into a text channel. */
export interface Webhook {
  id: Id;
  name: string;
  /**
   * The secret part of the webhook's address. The server keeps only its hash, so it is known only in the
   * answer that made the webhook; listed webhooks have none.
   */
  token: string | null;
  /** The whole address, with the server's public address in front; only beside a token. */
  url?: string | null;
  channel_id: Id;
  created_at: IsoTime;
}

/** A reaction role as the active list shows it. */
export interface ReactionRole {
  id: Id;
  emoji: string;
  channel_name: string;
  role_name: string;
  /** May be empty. */
  role_color?: string | null;
}

/** An emoji that gives the role to whoever reacts with it. */
export interface ReactionRolePair {
  emoji: string;
  roleId: Id;
}

export interface ReactionRoleBinding extends ReactionRolePair {
  channelId: Id;
  messageId: Id;
}

/** A new message posted with its reactions, each bound to a role. */
export interface ReactionRolePost {
  channelId: Id;
  content: string;
  pairs: ReactionRolePair[];
}

export interface AutoModSettings {
  enabled: boolean;
  banned_words: string[];
  spam_enabled: boolean;
  /** An edited field is sent as the text it holds; the backend takes a number or its decimal text. */
  spam_threshold: number | string;
  spam_window_seconds: number | string;
}

/** One page of entries in the backend's order (newest first), which the tab keeps: those older than `before`. */
export async function fetchAuditLog(serverId: Id, before?: Id): Promise<AuditLogEntry[]> {
  const cursor = before === undefined ? '' : `&before=${encodeURIComponent(before)}`;
  const path = `${apiPath`/servers/${serverId}/audit-log`}?limit=${AUDIT_LOG_PAGE}${cursor}`;
  return (await apiClient.get<AuditLogEntry[]>(path)).data;
}

export async function fetchWebhooks(channelId: Id): Promise<Webhook[]> {
  return (await apiClient.get<Webhook[]>(apiPath`/channels/${channelId}/webhooks`)).data;
}

export async function createWebhook(channelId: Id, name: string): Promise<Webhook> {
  return (await apiClient.post<Webhook>(apiPath`/channels/${channelId}/webhooks`, { name })).data;
}

/** A new token for the webhook: the answer holds the new address, the old one stops working. */
export async function renewWebhook(webhookId: Id): Promise<Webhook> {
  return (await apiClient.post<Webhook>(apiPath`/webhooks/${webhookId}/renew`)).data;
}

export async function deleteWebhook(webhookId: Id): Promise<void> {
  await apiClient.delete(apiPath`/webhooks/${webhookId}`);
}

export async function fetchReactionRoles(serverId: Id): Promise<ReactionRole[]> {
  return (await apiClient.get<ReactionRole[]>(apiPath`/servers/${serverId}/reaction-roles`)).data;
}

/** Binds the emoji and the role to a message that already exists. */
export async function bindReactionRole(serverId: Id, binding: ReactionRoleBinding): Promise<void> {
  await apiClient.post(apiPath`/servers/${serverId}/reaction-roles`, binding);
}

export async function postReactionRoles(serverId: Id, post: ReactionRolePost): Promise<void> {
  await apiClient.post(apiPath`/servers/${serverId}/reaction-roles/post`, post);
}

export async function deleteReactionRole(serverId: Id, reactionRoleId: Id): Promise<void> {
  await apiClient.delete(apiPath`/servers/${serverId}/reaction-roles/${reactionRoleId}`);
}

export async function fetchAutoMod(serverId: Id): Promise<AutoModSettings> {
  return (await apiClient.get<AutoModSettings>(apiPath`/servers/${serverId}/automod`)).data;
}

/** Stores the settings and resolves them as stored. */
export async function saveAutoMod(serverId: Id, settings: AutoModSettings): Promise<AutoModSettings> {
  return (await apiClient.put<AutoModSettings>(apiPath`/servers/${serverId}/automod`, settings)).data;
}
