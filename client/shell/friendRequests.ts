// The friends list and its requests. Each answers the backend's data or rejects; a refusal carries the
// backend's German text as `error`.
import { apiClient } from '../core/apiClient';
import { apiPath } from '../core/apiPath';
import type { Id, MediaPath } from '../core/records';

/** One friendship as the backend lists it; every request below addresses it by its own id. */
export interface Friendship {
  id: Id;
  other_id: Id;
  username: string;
  avatar?: MediaPath | null;
  status: 'pending' | 'accepted';
  /** For a pending friendship: the signed-in user sent the request. */
  is_sender?: boolean;
}

export async function listFriends(): Promise<Friendship[]> {
  return (await apiClient.get<Friendship[]>(apiPath`/friends`)).data;
}

export async function requestFriend(username: string): Promise<void> {
  await apiClient.post(apiPath`/friends/request`, { username });
}

export async function acceptFriend(friendshipId: Id): Promise<void> {
  await apiClient.post(apiPath`/friends/${friendshipId}/accept`);
}

/** Declines, withdraws or ends a friendship. */
export async function removeFriend(friendshipId: Id): Promise<void> {
  await apiClient.delete(apiPath`/friends/${friendshipId}`);
}
