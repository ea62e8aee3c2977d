// Which shop items the list shows, and how a price reads.
import { COSMETIC_SLOTS, effectClass, type CosmeticSlot, type ShopItem } from '../core/cosmetics';

/** "all" or a slot that has a filter button; the voice ring has none. */
export type ShopFilter = 'all' | Exclude<CosmeticSlot, 'speaking_ring'>;

export const SHOP_FILTERS: readonly { filter: ShopFilter; label: string }[] = [
  { filter: 'all', label: 'Alle' },
  { filter: 'frame', label: '🖼️ Rahmen' },
  { filter: 'banner', label: '🎞️ Banner' },
  { filter: 'theme', label: '🎨 Hintergrund' },
  { filter: 'name', label: '✨ Name' },
  { filter: 'list', label: '💫 Liste' },
];

/** The slots the item brings an effect for, in the slot order. */
export const slotsOf = (item: ShopItem) => COSMETIC_SLOTS.filter((slot) => effectClass(item, slot));

export function shownItems(items: readonly ShopItem[], filter: ShopFilter, search: string): ShopItem[] {
  const needle = search.trim().toLowerCase();
  return items.filter((item) => {
    if (filter !== 'all' && !slotsOf(item).some((slot) => slot.slot === filter)) return false;
    if (needle === '') return true;
    return [item.name, item.description ?? ''].some((text) => text.toLowerCase().includes(needle));
  });
}

export function priceText(cents: number): string {
  return cents === 0 ? 'Kostenlos' : `${(cents / 100).toFixed(2)} €`;
}
