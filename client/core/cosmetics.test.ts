import { expect, it } from 'vitest';
import { cosmeticClassesOf, type InventoryItem } from './cosmetics';

const PRISMA: InventoryItem = {
  item_key: 'prisma-bundle',
  frame_effect: 'frame-prisma',
  banner_effect: 'banner-prisma',
  profile_theme: 'theme-prisma',
  name_effect: 'name-prisma',
  list_effect: 'list-prisma',
  speaking_ring_effect: 'ring-prisma',
};
const NEBULA: InventoryItem = { item_key: 'nebula', frame_effect: 'frame-nebula', speaking_ring_effect: 'ring-nebula' };
const SHIMMER: InventoryItem = { item_key: 'shimmer', banner_effect: 'banner-shimmer', name_effect: '' };
const INVENTORY = [PRISMA, NEBULA, SHIMMER];

it.each([
  ['nothing active', {}, INVENTORY, {}],
  ['keys set to null', { active_frame: null, active_name_effect: null }, INVENTORY, {}],
  [
    'every slot from one bundle',
    {
      active_frame: 'prisma-bundle',
      active_banner_effect: 'prisma-bundle',
      active_profile_theme: 'prisma-bundle',
      active_name_effect: 'prisma-bundle',
      active_list_effect: 'prisma-bundle',
      active_speaking_ring: 'prisma-bundle',
    },
    INVENTORY,
    {
      frame: 'frame-prisma',
      banner: 'banner-prisma',
      theme: 'theme-prisma',
      name: 'name-prisma',
      list: 'list-prisma',
      speaking_ring: 'ring-prisma',
    },
  ],
  [
    'slots combined from different bundles',
    { active_frame: 'nebula', active_banner_effect: 'shimmer', active_name_effect: 'prisma-bundle' },
    INVENTORY,
    { frame: 'frame-nebula', banner: 'banner-shimmer', name: 'name-prisma' },
  ],
  [
    'a key missing from the inventory',
    { active_frame: 'gold', active_banner_effect: 'shimmer' },
    INVENTORY,
    { banner: 'banner-shimmer' },
  ],
  ['an item without that kind of effect', { active_list_effect: 'nebula' }, INVENTORY, {}],
  ['an item whose class is empty', { active_name_effect: 'shimmer' }, INVENTORY, {}],
  ['an empty inventory', { active_frame: 'nebula' }, [], {}],
])('%s', (_case, user, inventory, classes) => {
  expect(cosmeticClassesOf(user, inventory)).toEqual(classes);
});
