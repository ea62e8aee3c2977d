// The kinds of cosmetic effect a user can wear, the shop's items and the resolution of a user's active
// items into the style classes the views put on avatar, banner, card, name, list entry and voice ring.
import type { Colour, User } from './records';

export type CosmeticSlot = 'frame' | 'banner' | 'theme' | 'name' | 'list' | 'speaking_ring';

/** The field of an item that holds the style class of its effect in a slot. */
export type EffectField =
  'frame_effect' | 'banner_effect' | 'profile_theme' | 'name_effect' | 'list_effect' | 'speaking_ring_effect';

/** The field of the user that names the active item of a slot. */
export type ActiveField =
  | 'active_frame'
  | 'active_banner_effect'
  | 'active_profile_theme'
  | 'active_name_effect'
  | 'active_list_effect'
  | 'active_speaking_ring';

export interface CosmeticSlotInfo {
  slot: CosmeticSlot;
  effectField: EffectField;
  activeField: ActiveField;
  label: string;
  icon: string;
}

export const COSMETIC_SLOTS: readonly CosmeticSlotInfo[] = [
  { slot: 'frame', effectField: 'frame_effect', activeField: 'active_frame', label: 'Avatar-Rahmen', icon: '🖼️' },
  {
    slot: 'banner',
    effectField: 'banner_effect',
    activeField: 'active_banner_effect',
    label: 'Banner-Effekt',
    icon: '🎞️',
  },
  {
    slot: 'theme',
    effectField: 'profile_theme',
    activeField: 'active_profile_theme',
    label: 'Profil-Hintergrund',
    icon: '🎨',
  },
  { slot: 'name', effectField: 'name_effect', activeField: 'active_name_effect', label: 'Namens-Effekt', icon: '✨' },
  {
    slot: 'list',
    effectField: 'list_effect',
    activeField: 'active_list_effect',
    label: 'Mitgliederlisten-Glow',
    icon: '💫',
  },
  {
    slot: 'speaking_ring',
    effectField: 'speaking_ring_effect',
    activeField: 'active_speaking_ring',
    label: 'Sprechrahmen (Voice)',
    icon: '🎙️',
  },
];

/** The effect classes an item brings; null or empty where it brings none of that kind. */
export type ItemEffects = Partial<Record<EffectField, string | null>>;

export interface ShopItem extends ItemEffects {
  key: string;
  name: string;
  description?: string | null;
  /** Euro cents; 0 is free. */
  price_cents: number;
  owned: boolean;
  accent_color: Colour;
}

export interface InventoryItem extends ItemEffects {
  item_key: string;
}

/** The style class of each slot that shows an effect. */
export type CosmeticClasses = Partial<Record<CosmeticSlot, string>>;

/** The style class an item brings for a slot, or undefined. */
export function effectClass(item: ItemEffects, slot: CosmeticSlotInfo): string | undefined {
  return item[slot.effectField] || undefined;
}

/**
 * The classes of the items the user has made active, looked up in the user's inventory. A slot whose
 * item is missing from the inventory, or brings no effect of that kind, shows none.
 */
export function cosmeticClassesOf(
  user: Partial<Pick<User, ActiveField>>,
  inventory: readonly InventoryItem[],
): CosmeticClasses {
  const classes: CosmeticClasses = {};
  for (const slot of COSMETIC_SLOTS) {
    const key = user[slot.activeField];
    if (!key) continue;
    const owned = inventory.find((item) => item.item_key === key);
    const found = owned ? effectClass(owned, slot) : undefined;
    if (found) classes[slot.slot] = found;
  }
  return classes;
}
