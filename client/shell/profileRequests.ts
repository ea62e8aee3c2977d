// The requests of the profile popup. Each answers the backend's data or rejects.
import { apiClient } from '../core/apiClient';
import { apiPath } from '../core/apiPath';
import type { InventoryItem } from '../core/cosmetics';
import type { Id, Role, User } from '../core/records';

export const fetchProfile = async (userId: Id) => (await apiClient.get<User>(apiPath`/users/${userId}/profile`)).data;

/** The items the user owns, which resolve the user's active cosmetic effects. */
export const fetchInventory = async (userId: Id) =>
  (await apiClient.get<InventoryItem[]>(apiPath`/users/${userId}/inventory`)).data;

export const fetchMemberRoles = async (serverId: Id, userId: Id) =>
  (await apiClient.get<Role[]>(apiPath`/servers/${serverId}/members/${userId}/roles`)).data;

export async function fetchNote(userId: Id): Promise<string> {
  const answer = await apiClient.get<{ note?: string | null }>(apiPath`/users/${userId}/note`);
  return answer.data?.note ?? '';
}

export async function saveNote(userId: Id, note: string): Promise<void> {
  await apiClient.put(apiPath`/users/${userId}/note`, { note });
}

export async function blockUser(userId: Id): Promise<void> {
  await apiClient.post(apiPath`/blocks/${userId}`);
}
