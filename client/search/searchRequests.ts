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
  /** Where the page before ended: its `nextCursor`. */
  cursor?: string;
}

/** One page of the matches, and how many there are in all. */
export interface SearchPage {
  results: SearchResult[];
  /** All matches, or the bound beyond which the server stops counting when `totalExact` is false. */
  total: number;
  totalExact: boolean;
  /** Asks for the next page; null on the last one. */
  nextCursor: string | null;
}

interface SearchAnswer {
  results?: SearchResult[];
  total?: number;
  total_exact?: boolean;
  next_cursor?: string | null;
}

/** The query part of a search: the fields that are set, each value encoded as apiPath encodes one. */
function queryText(query: SearchQuery): string {
  return Object.entries(query)
    .filter(([, value]) => value !== undefined)
    .map(([name, value]) => `${name}=${encodeURIComponent(String(value))}`)
    .join('&');
}

/**
 * A page of the messages of the server that match; an answer without results counts as none, one
 * without a total as all there are.
 */
export async function searchMessages(serverId: Id, query: SearchQuery): Promise<SearchPage> {
  const path = `${apiPath`/servers/${serverId}/search`}?${queryText(query)}`;
  const answer = (await apiClient.get<SearchAnswer | null>(path)).data;
  const results = Array.isArray(answer?.results) ? answer.results : [];
  return {
    results,
    total: typeof answer?.total === 'number' ? answer.total : results.length,
    totalExact: answer?.total_exact !== false,
    nextCursor: typeof answer?.next_cursor === 'string' && answer.next_cursor ? answer.next_cursor : null,
  };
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
