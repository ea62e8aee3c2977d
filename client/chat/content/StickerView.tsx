import type { Sticker } from '../../core/records';
import { mediaUrl } from '../../core/mediaUrl';
import type { StickerReference } from './sticker';

/** A sticker message: the sticker's picture, or a placeholder when the user has no access to it. */
export function StickerView({ reference, stickers }: { reference: StickerReference; stickers: readonly Sticker[] }) {
  const sticker = stickers.find((candidate) => candidate.id === reference.id);
  if (sticker) {
    return <img className="sticker-img" src={mediaUrl(sticker.url)} alt={sticker.name} title={sticker.name} />;
  }
  return (
    <div className="sticker-missing">
      <span className="sticker-missing-icon">🎭</span>
      <span>Sticker &quot;{reference.name}&quot; nicht verfügbar (Server-Mitgliedschaft erforderlich)</span>
    </div>
  );
}
