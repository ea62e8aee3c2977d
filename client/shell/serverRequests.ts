// The shell's requests about servers, their channels and memberships, and the notification settings.
// Each answers the backend's data or rejects with its error.
import { apiClient } from '../core/apiClient';
import { apiPath } from '../core/apiPath';
import type { Id, Member, Role, Server, ServerChannels, ServerEmoji } from '../core/records';

export interface PublicServer {
  id: Id;
  name: string;
  description?: string | null;
  icon?: string | null;
  members: number;
  invite_code: string;
}

export interface InvitePreview {
  name: string;
  member_count: number;
}

/** "/mutes": the channels below level "all" and the muted servers. */
export interface MutesAnswer {
  channels?: { channel_id: Id; level: 'mentions' | 'none' }[];
  servers?: Id[];
}

async function get<T>(path: string): Promise<T> {
  return (await apiClient.get<T>(path)).data;
}

export const listServers = () => get<Server[]>(apiPath`/servers`);
export const serverChannels = (serverId: Id) => get<ServerChannels>(apiPath`/servers/${serverId}/channels`);
export const serverMembers = (serverId: Id) => get<Member[]>(apiPath`/servers/${serverId}/members`);
export const serverEmojis = (serverId: Id) => get<ServerEmoji[]>(apiPath`/servers/${serverId}/emojis`);
export const serverRoles = (serverId: Id) => get<Role[]>(apiPath`/servers/${serverId}/roles`);
export const publicServers = () => get<PublicServer[]>(apiPath`/discover`);
export const invitePreview = (code: string) => get<InvitePreview>(apiPath`/servers/invite/${code}`);

export async function createServer(name: string): Promise<Server> {
  return (await apiClient.post<Server>(apiPath`/servers`, { name })).data;
}

export async function joinServer(inviteCode: string): Promise<void> {
  await apiClient.post(apiPath`/servers/join/${inviteCode}`);
}

export async function leaveServer(serverId: Id): Promise<void> {
  await apiClient.post(apiPath`/servers/${serverId}/leave`);
}

export async function deleteChannel(serverId: Id, channelId: Id): Promise<void> {
  await apiClient.delete(apiPath`/servers/${serverId}/channels/${channelId}`);
}

export const listMutes = () => get<MutesAnswer>(apiPath`/mutes`);

/** Level "mentions" or "none" for a channel; `until` ends a "none" (null: for ever). */
export async function muteChannel(channelId: Id, level: 'mentions' | 'none', until: string | null): Promise<void> {
  await apiClient.post(apiPath`/channels/${channelId}/mute`, { until, level });
}

/** Back to level "all". */
export async function unmuteChannel(channelId: Id): Promise<void> {
  await apiClient.delete(apiPath`/channels/${channelId}/mute`);
}

export async function muteServer(serverId: Id): Promise<void> {
  await apiClient.post(apiPath`/servers/${serverId}/mute`, {});
}

export async function unmuteServer(serverId: Id): Promise<void> {
  await apiClient.delete(apiPath`/servers/${serverId}/mute`);
}
