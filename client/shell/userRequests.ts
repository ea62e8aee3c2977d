// The signed-in user's own lists that the shell loads. Each answers the backend's data or rejects.
import { apiClient } from '../core/apiClient';
import { apiPath } from '../core/apiPath';
import type { AvailableSticker, Bookmark, RecentDm, User } from '../core/records';

async function get<T>(path: string): Promise<T> {
  return (await apiClient.get<T>(path)).data;
}

export const listUsers = () => get<User[]>(apiPath`/users`);
export const recentDms = () => get<RecentDm[]>(apiPath`/dms/recent`);
export const listBookmarks = () => get<Bookmark[]>(apiPath`/bookmarks`);
export const availableStickers = () => get<AvailableSticker[]>(apiPath`/stickers/available`);
