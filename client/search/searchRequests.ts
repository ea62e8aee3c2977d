// The requests of the message search, the bookmarks panel and the pins panel. Each answers the
// backend's data or rejects.
import { apiClient } from '../core/apiClient';
import { apiPath } from '../core/apiPath';
import type { Attachment, Colour, Id, IsoTime, MediaPath, Message } from '../core/records';

/** One message found by the search, with the channel it stands in. */
export interface SearchResult {
  id: Id;
  channel_id: Id;
  channel_name: string;
  username: string;
  avatar?: MediaPath | null;
  role_color?: Colour | null;
  content: string;
  created_at: IsoTime;
  attachments?: Attachment[] | null;
}

/** What a message must carry besides the query. */
export type HasFilter = 'image' | 'file';

export interface SearchQuery {
  q: string;
  channelId?: Id;
  /** A user name. */
  from?: string;
  has?: HasFilter;
  limit?: number;
}

/** The query part of a search: the fields that are set, each value encoded as apiPath encodes one. */
function queryText(query: SearchQuery): string {
  return Object.entries(query)
    .filter(([, value]) => value !== undefined)
    .map(([name, value]) => `${name}=${encodeURIComponent(String(value))}`)
    .join('&');
}

/** The messages of the server that match; an answer without results counts as none. */
export async function searchMessages(serverId: Id, query: SearchQuery): Promise<SearchResult[]> {
  const path = `${apiPath`/servers/${serverId}/search`}?${queryText(query)}`;
  const answer = await apiClient.get<{ results?: SearchResult[] } | null>(path);
  const results = answer.data?.results;
  return Array.isArray(results) ? results : [];
}

/** Removes the user's bookmark of a message: the path names the message, not the bookmark. */
export async function removeBookmark(messageId: Id): Promise<void> {
  await apiClient.delete(apiPath`/bookmarks/${messageId}`);
}

export async function channelPins(channelId: Id): Promise<Message[]> {
  const answer = await apiClient.get<Message[]>(apiPath`/channels/${channelId}/pins`);
  return Array.isArray(answer.data) ? answer.data : [];
}

/** Shorter queries are not sent. */
export const MIN_QUERY_LENGTH = 2;
