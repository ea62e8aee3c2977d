// The requests of the user settings. Each answers the backend's data or rejects.
import { apiClient, OUTLIVES_PAGE } from '../core/apiClient';
import { apiPath } from '../core/apiPath';
import type { InventoryItem } from '../core/cosmetics';
import type { Id, MediaPath, User } from '../core/records';
import type { UserSettings } from './userSettings';

/** The fields of the own record the settings change; the backend keeps every field not sent. */
export type OwnUserChange = Partial<
  Pick<
    User,
    'username' | 'status' | 'bio' | 'pronouns' | 'accent_color' | 'custom_status' | 'custom_status_emoji' | 'activity'
  >
> & {
  activity_type?: string;
  /** How long the status line stays: null keeps it until it is changed. */
  custom_status_expires_in?: StatusExpiry | null;
};

export type StatusExpiry = '30m' | '1h' | '4h' | '24h';

export interface BlockedUser {
  blocked_id: Id;
  username: string;
}

export const fetchOwnUser = async () => (await apiClient.get<User>(apiPath`/users/me`)).data;

export const changeOwnUser = async (change: OwnUserChange) =>
  (await apiClient.patch<User>(apiPath`/users/me`, change)).data;

async function upload<K extends string>(path: string, field: K, file: File): Promise<MediaPath> {
  const form = new FormData();
  form.append('file', file);
  const answer = await apiClient.post<Record<K, MediaPath>>(path, form);
  return answer.data[field];
}

export const uploadAvatar = (file: File) => upload(apiPath`/upload/avatar`, 'avatar', file);
export const uploadBanner = (file: File) => upload(apiPath`/upload/banner`, 'banner', file);

export async function changeEmail(newEmail: string, password: string): Promise<string | undefined> {
  const answer = await apiClient.post<{ message?: string }>(apiPath`/users/me/change-email`, { newEmail, password });
  return answer.data?.message;
}

/** The items the user owns, with the effect classes each brings. */
export const fetchOwnInventory = async () => (await apiClient.get<InventoryItem[]>(apiPath`/users/me/inventory`)).data;

export const fetchUserSettings = async () => (await apiClient.get<unknown>(apiPath`/users/me/settings`)).data;

export async function changeUserSetting<K extends keyof UserSettings>(field: K, value: UserSettings[K]): Promise<void> {
  // A switch flipped just before a reload must not come back in its old state.
  await apiClient.patch(apiPath`/users/me/settings`, { [field]: value }, OUTLIVES_PAGE);
}

export const listBlockedUsers = async () => (await apiClient.get<BlockedUser[]>(apiPath`/blocks`)).data;

export async function unblockUser(userId: Id): Promise<void> {
  await apiClient.delete(apiPath`/blocks/${userId}`);
}
