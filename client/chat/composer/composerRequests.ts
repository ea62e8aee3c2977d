// The REST calls of the composer: the attachment upload and the requests of the action commands.
import { apiClient } from '../../core/apiClient';
import type { Id, UploadedAttachment } from '../../core/records';

/** Reports upload progress as a whole percentage, 0 to 100. */
export type UploadProgress = (percent: number) => void;

/** Uploads one file as the multipart field "file" and resolves the stored attachment. */
export async function uploadAttachment(file: File, onProgress: UploadProgress): Promise<UploadedAttachment> {
  const form = new FormData();
  form.append('file', file);
  const answer = await apiClient.post<UploadedAttachment>('/upload/attachment', form, {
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
  setNickname: (serverId, nickname) => apiClient.patch(`/servers/${serverId}/members/me/nickname`, { nickname }),
  kickMember: (serverId, userId) => apiClient.delete(`/servers/${serverId}/members/${userId}`),
  banMember: (serverId, userId, reason) => apiClient.post(`/servers/${serverId}/bans/${userId}`, { reason }),
  setSlowmode: (serverId, channelId, seconds) =>
    apiClient.patch(`/servers/${serverId}/channels/${channelId}`, { slowmode_seconds: seconds }),
};
