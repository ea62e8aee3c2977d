// One shop item: its look on a small profile card, the kinds of effect it brings, its price and what the
// user can do with it — claim it when it is free, switch each of its effects on and off once owned.
import { effectClass, type CosmeticSlotInfo, type ShopItem } from '../core/cosmetics';
import type { User } from '../core/records';
import { CosmeticPreviewCard } from '../shell/CosmeticPreviewCard';
import { priceText, slotsOf } from './shopListing';

export interface ShopCardProps {
  item: ShopItem;
  user: User | null;
  claiming: boolean;
  /** The slot whose switch is being sent for this item. */
  switching: CosmeticSlotInfo['slot'] | null;
  onClaim: () => void;
  onToggle: (slot: CosmeticSlotInfo) => void;
}

const slotClass = (item: ShopItem, slot: CosmeticSlotInfo['slot']) => {
  const info = slotsOf(item).find((candidate) => candidate.slot === slot);
  return info ? effectClass(item, info) : undefined;
};

export function ShopCard({ item, user, claiming, switching, onClaim, onToggle }: ShopCardProps) {
  const slots = slotsOf(item);
  const accent = item.accent_color;
  return (
    <article
      className={`shop-card${item.owned ? ' owned' : ''}`}
      style={item.owned ? { borderColor: accent, boxShadow: `0 0 16px ${accent}33` } : undefined}
      aria-label={item.name}
    >
      <header className="shop-card-head">
        <strong className="shop-card-name">{item.name}</strong>
        {item.owned ? (
          <span className="shop-card-badge" style={{ color: accent, background: `${accent}22` }}>
            Freigeschaltet
          </span>
        ) : null}
      </header>
      <CosmeticPreviewCard
        size="small"
        frameClass={slotClass(item, 'frame')}
        bannerClass={slotClass(item, 'banner')}
        themeClass={slotClass(item, 'theme')}
        nameClass={slotClass(item, 'name')}
        accentColor={accent}
        name={user?.username}
      />
      <div className="shop-card-chips">
        {slots.map((slot) => (
          <span key={slot.slot} className="shop-card-chip">
            {slot.icon} {slot.label}
          </span>
        ))}
      </div>
      {item.description ? <p className="shop-card-description">{item.description}</p> : null}
      <div className={`shop-card-price${item.price_cents === 0 ? ' free' : ''}`}>{priceText(item.price_cents)}</div>
      {item.owned ? (
        <div className="shop-card-toggles">
          {slots.map((slot) => {
            const active = user?.[slot.activeField] === item.key;
            const busy = switching === slot.slot;
            return (
              <button
                key={slot.slot}
                type="button"
                className={`shop-card-toggle${active ? ' active' : ''}`}
                disabled={busy}
                onClick={() => onToggle(slot)}
              >
                <span>
                  {slot.icon} {slot.label}
                </span>
                <span className="shop-card-toggle-state">{busy ? '...' : active ? '✓ Aktiv' : 'Aktivieren'}</span>
              </button>
            );
          })}
        </div>
      ) : item.price_cents === 0 ? (
        <button type="button" className="button-primary" disabled={claiming} onClick={onClaim}>
          {claiming ? '...' : 'Freischalten'}
        </button>
      ) : (
        <button type="button" className="button-secondary" disabled>
          Bald verfügbar
        </button>
      )}
    </article>
  );
}
