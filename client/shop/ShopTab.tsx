// The shop in the user settings: the catalogue with search and filters, claiming free items and choosing,
// per kind of effect, which owned item is active.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { CosmeticSlotInfo, ShopItem } from '../core/cosmetics';
import { errorText } from '../core/errorText';
import { storeOwnUser, useSessionStore } from '../core/sessionStore';
import { showToast } from '../shell/toasts';
import { ShopCard } from './ShopCard';
import { SHOP_FILTERS, shownItems, type ShopFilter } from './shopListing';
import { claimShopItem, fetchShopItems, setActiveItem } from './shopRequests';
import './shop.css';

function useShopItems() {
  const [items, setItems] = useState<ShopItem[] | null>(null);
  const alive = useRef(true);
  const reload = useCallback(async () => {
    let loaded: ShopItem[] = [];
    try {
      const answer = await fetchShopItems();
      if (Array.isArray(answer)) loaded = answer;
    } catch {
      // An unreachable shop shows as an empty one.
    }
    if (alive.current) setItems(loaded);
  }, []);
  useEffect(() => {
    alive.current = true;
    void reload();
    return () => {
      alive.current = false;
    };
  }, [reload]);
  return { items, reload };
}

export function ShopTab() {
  const user = useSessionStore((state) => state.user);
  const { items, reload } = useShopItems();
  const [filter, setFilter] = useState<ShopFilter>('all');
  const [search, setSearch] = useState('');
  const [claiming, setClaiming] = useState<string | null>(null);
  const [switching, setSwitching] = useState<{ key: string; slot: CosmeticSlotInfo['slot'] } | null>(null);

  const claim = async (item: ShopItem) => {
    setClaiming(item.key);
    try {
      await claimShopItem(item.key);
      await reload();
    } catch (error) {
      showToast(errorText(error, 'Fehler beim Freischalten'), 'error');
    }
    setClaiming(null);
  };

  const toggle = async (item: ShopItem, slot: CosmeticSlotInfo) => {
    const active = user?.[slot.activeField] === item.key;
    setSwitching({ key: item.key, slot: slot.slot });
    try {
      storeOwnUser(await setActiveItem(slot.activeField, active ? null : item.key));
    } catch (error) {
      showToast(errorText(error, 'Fehler beim Umschalten'), 'error');
    }
    setSwitching(null);
  };

  if (items === null) return <p className="settings-hint">Lädt...</p>;
  const shown = shownItems(items, filter, search);
  return (
    <div className="settings-tab-body shop-tab">
      <p className="settings-hint">
        Schalte kosmetische Items frei und kombiniere Effekte aus verschiedenen Bundles — pro Effekt-Typ kann ein
        eigenes Item aktiv sein.
      </p>
      <div className="shop-tools">
        <input
          className="settings-input"
          type="search"
          placeholder="Suchen..."
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
        <div className="shop-filters" role="group" aria-label="Filter">
          {SHOP_FILTERS.map((choice) => (
            <button
              key={choice.filter}
              type="button"
              className={`shop-filter${choice.filter === filter ? ' active' : ''}`}
              aria-pressed={choice.filter === filter}
              onClick={() => setFilter(choice.filter)}
            >
              {choice.label}
            </button>
          ))}
        </div>
      </div>
      {shown.length === 0 ? (
        <p className="settings-hint">Keine Items gefunden.</p>
      ) : (
        <div className="shop-grid">
          {shown.map((item) => (
            <ShopCard
              key={item.key}
              item={item}
              user={user}
              claiming={claiming === item.key}
              switching={switching?.key === item.key ? switching.slot : null}
              onClaim={() => void claim(item)}
              onToggle={(slot) => void toggle(item, slot)}
            />
          ))}
        </div>
      )}
    </div>
  );
}
