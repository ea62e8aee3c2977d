// How others see the signed-in user: picture, name and profile colour, with the cosmetic effects of the
// items the user has made active.
import { useEffect, useState } from 'react';
import { cosmeticClassesOf, type InventoryItem } from '../core/cosmetics';
import { useSessionStore } from '../core/sessionStore';
import { CosmeticPreviewCard } from '../shell/CosmeticPreviewCard';
import { fetchOwnInventory } from './settingsRequests';

function useOwnInventory(): readonly InventoryItem[] {
  const [inventory, setInventory] = useState<readonly InventoryItem[]>([]);
  useEffect(() => {
    let alive = true;
    fetchOwnInventory().then(
      (answer) => {
        if (alive && Array.isArray(answer)) setInventory(answer);
      },
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, []);
  return inventory;
}

export function ProfilePreviewCard() {
  const user = useSessionStore((state) => state.user);
  const inventory = useOwnInventory();
  if (!user) return null;
  const classes = cosmeticClassesOf(user, inventory);
  return (
    <CosmeticPreviewCard
      frameClass={classes.frame}
      bannerClass={classes.banner}
      themeClass={classes.theme}
      nameClass={classes.name}
      accentColor={user.accent_color}
      name={user.username}
      picture={user.avatar}
    />
  );
}
