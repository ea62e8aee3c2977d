// The requests of the shop: the catalogue, claiming a free item and choosing the active item of a slot.
import { apiClient } from '../core/apiClient';
import { apiPath } from '../core/apiPath';
import type { ActiveField, ShopItem } from '../core/cosmetics';
import type { User } from '../core/records';

export const fetchShopItems = async () => (await apiClient.get<ShopItem[]>(apiPath`/shop/items`)).data;

export async function claimShopItem(key: string): Promise<void> {
  await apiClient.post(apiPath`/shop/items/${key}/claim`);
}

/** Makes the item the active one of a slot, or clears the slot with null. */
export const setActiveItem = async (field: ActiveField, key: string | null) =>
  (await apiClient.patch<User>(apiPath`/users/me`, { [field]: key })).data;
