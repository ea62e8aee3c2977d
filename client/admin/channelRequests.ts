// The channel management's requests: creating channels and categories, renaming and deleting categories,
// changing a channel, and reading and storing a channel's permission overwrites. Each resolves with the
// backend's data or rejects with its error.
import { apiClient } from '../core/apiClient';
import { apiPath } from '../core/apiPath';
import type { Category, Channel, ChannelType, Id, PermissionOverwrite, ServerChannels } from '../core/records';

/** The body of a new channel; announcement and media-only channels are text channels with a flag. */
export interface NewChannel {
  name: string;
  type: ChannelType;
  /** Null places the channel below all categories. */
  category_id: Id | null;
  is_announcement: boolean;
  media_only: boolean;
}

/** Every field the channel settings change, sent together whatever the channel's type. */
export interface ChannelChanges {
  name: string;
  topic: string;
  slowmode_seconds: number;
  is_nsfw: boolean;
  is_announcement: boolean;
  media_only: boolean;
  user_limit: number;
}

/** A role's overwrite without its role, as it is stored. */
export type OverwriteBits = Pick<PermissionOverwrite, 'allow' | 'deny'>;

export async function createChannel(serverId: Id, channel: NewChannel): Promise<Channel> {
  return (await apiClient.post<Channel>(apiPath`/servers/${serverId}/channels`, channel)).data;
}

export async function createCategory(serverId: Id, name: string): Promise<Category> {
  return (await apiClient.post<Category>(apiPath`/servers/${serverId}/categories`, { name })).data;
}

export async function renameCategory(serverId: Id, categoryId: Id, name: string): Promise<Category> {
  return (await apiClient.patch<Category>(apiPath`/servers/${serverId}/categories/${categoryId}`, { name })).data;
}

/** The category's channels stay, below all categories. */
export async function deleteCategory(serverId: Id, categoryId: Id): Promise<void> {
  await apiClient.delete(apiPath`/servers/${serverId}/categories/${categoryId}`);
}

export async function updateChannel(serverId: Id, channelId: Id, changes: ChannelChanges): Promise<void> {
  await apiClient.patch(apiPath`/servers/${serverId}/channels/${channelId}`, changes);
}

/** The server's channels and categories; a bare array is taken as the channel list. */
export async function listServerChannels(serverId: Id): Promise<ServerChannels> {
  const answer: unknown = (await apiClient.get(apiPath`/servers/${serverId}/channels`)).data;
  if (Array.isArray(answer)) return { channels: answer as Channel[], categories: [] };
  const { channels, categories } = (answer ?? {}) as Partial<ServerChannels>;
  return {
    channels: Array.isArray(channels) ? channels : [],
    categories: Array.isArray(categories) ? categories : [],
  };
}

export async function channelOverwrites(channelId: Id): Promise<PermissionOverwrite[]> {
  const answer: unknown = (await apiClient.get(apiPath`/channels/${channelId}/permissions`)).data;
  return Array.isArray(answer) ? (answer as PermissionOverwrite[]) : [];
}

export async function saveOverwrite(channelId: Id, roleId: Id, { allow, deny }: OverwriteBits): Promise<void> {
  await apiClient.put(apiPath`/channels/${channelId}/permissions/${roleId}`, { allow, deny });
}
