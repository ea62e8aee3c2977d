// The requests of a server's own emojis and stickers: list, upload with a name, delete. Each resolves
// with the backend's answer or rejects with its error.
import { apiClient } from '../core/apiClient';
import { apiPath } from '../core/apiPath';
import type { Id, ServerEmoji, Sticker } from '../core/records';

/** Where a server keeps one kind of its pictures: "emojis" or "stickers". */
export type ServerMediaKind = 'emojis' | 'stickers';

/** A server's emoji or sticker. */
export type ServerMedia = ServerEmoji | Sticker;

export async function fetchServerMedia(serverId: Id, kind: ServerMediaKind): Promise<ServerMedia[]> {
  const answer = await apiClient.get<ServerMedia[]>(apiPath`/servers/${serverId}/${kind}`);
  return answer.data;
}

/** Uploads the picture as the multipart field "file" under the name, and resolves the stored entry. */
export async function uploadServerMedia(
  serverId: Id,
  kind: ServerMediaKind,
  name: string,
  file: File,
): Promise<ServerMedia> {
  const form = new FormData();
  form.append('file', file);
  const answer = await apiClient.post<ServerMedia>(apiPath`/servers/${serverId}/${kind}?name=${name}`, form);
  return answer.data;
}

export async function deleteServerMedia(serverId: Id, kind: ServerMediaKind, id: Id): Promise<void> {
  await apiClient.delete(apiPath`/servers/${serverId}/${kind}/${id}`);
}
