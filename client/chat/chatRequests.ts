// The chat's REST requests: messages and their reactions, polls and pins, the composer's upload and
// action commands, the channel order and link previews. Each answers the backend's data or rejects.
import { apiClient } from '../core/apiClient';
import { apiPath } from '../core/apiPath';
import type { Id, Message, UploadedAttachment } from '../core/records';

/** Reports upload progress as a whole percentage, 0 to 100. */
export type UploadProgress = (percent: number) => void;

/** Uploads one file as the multipart field "file" and resolves the stored attachment. */
export async function uploadAttachment(file: File, onProgress: UploadProgress): Promise<UploadedAttachment> {
  const form = new FormData();
  form.append('file', file);
  const answer = await apiClient.post<UploadedAttachment>(apiPath`/upload/attachment`, form, {
    onUploadProgress: (event) => {
      if (event.total) onProgress(Math.min(100, Math.round((event.loaded / event.total) * 100)));
    },
  });
  return answer.data;
}

export interface ComposerRequests {
  upload: (file: File, onProgress: UploadProgress) => Promise<UploadedAttachment>;
  /** A blank nickname resets it. */
  setNickname: (serverId: Id, nickname: string) => Promise<unknown>;
  kickMember: (serverId: Id, userId: Id) => Promise<unknown>;
  banMember: (serverId: Id, userId: Id, reason: string) => Promise<unknown>;
  setSlowmode: (serverId: Id, channelId: Id, seconds: number) => Promise<unknown>;
}

export const composerRequests: ComposerRequests = {
  upload: uploadAttachment,
  setNickname: (serverId, nickname) => apiClient.patch(apiPath`/servers/${serverId}/members/me/nickname`, { nickname }),
  kickMember: (serverId, userId) => apiClient.delete(apiPath`/servers/${serverId}/members/${userId}`),
  banMember: (serverId, userId, reason) => apiClient.post(apiPath`/servers/${serverId}/bans/${userId}`, { reason }),
  setSlowmode: (serverId, channelId, seconds) =>
    apiClient.patch(apiPath`/servers/${serverId}/channels/${channelId}`, { slowmode_seconds: seconds }),
};

/** The messages of a channel around one message, for a jump to it. */
export async function messagesAround(channelId: Id, messageId: Id): Promise<Message[]> {
  return (await apiClient.get<Message[]>(apiPath`/channels/${channelId}/messages/around/${messageId}`)).data;
}

export async function toggleReaction(channelId: Id, messageId: Id, emoji: string): Promise<void> {
  await apiClient.post(apiPath`/channels/${channelId}/messages/${messageId}/reactions/${emoji}`);
}

export async function votePoll(channelId: Id, messageId: Id, pollId: Id, optionId: Id): Promise<void> {
  await apiClient.post(apiPath`/channels/${channelId}/messages/${messageId}/polls/${pollId}/options/${optionId}/vote`);
}

export async function closePoll(channelId: Id, messageId: Id, pollId: Id): Promise<void> {
  await apiClient.post(apiPath`/channels/${channelId}/messages/${messageId}/polls/${pollId}/close`);
}

export async function setPinned(channelId: Id, messageId: Id, pinned: boolean): Promise<void> {
  const path = apiPath`/channels/${channelId}/pins/${messageId}`;
  await (pinned ? apiClient.post(path) : apiClient.delete(path));
}

export async function reportMessage(messageId: Id, reason: string): Promise<void> {
  await apiClient.post(apiPath`/messages/${messageId}/report`, { reason });
}

export async function addBookmark(messageId: Id): Promise<void> {
  await apiClient.post(apiPath`/bookmarks`, { messageId });
}

export async function reorderChannels(
  serverId: Id,
  channels: readonly { id: Id; position: number; category_id: Id | null }[],
): Promise<void> {
  await apiClient.post(apiPath`/servers/${serverId}/channels/reorder`, { channels });
}

export async function reorderCategories(
  serverId: Id,
  categories: readonly { id: Id; position: number }[],
): Promise<void> {
  await apiClient.post(apiPath`/servers/${serverId}/categories/reorder`, { categories });
}

/** The backend's summary of a web page; its shape is checked by the caller. */
export async function linkPreview(url: string, signal: AbortSignal): Promise<unknown> {
  return (await apiClient.get<unknown>(apiPath`/link-preview?url=${url}`, { signal })).data;
}
