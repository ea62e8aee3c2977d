// The sticker picker above the composer: the user's stickers grouped by server; a click returns the
// sticker's message text.
import { useEffect, useRef } from 'react';
import { mediaUrl } from '../../core/mediaUrl';
import { usePopoverPlacement } from '../../shell/usePopoverPlacement';
import type { AvailableSticker } from '../../core/records';
import './pickers.css';
import { groupStickers, stickerToken } from './stickerGroups';

interface StickerPickerProps {
  stickers: readonly AvailableSticker[];
  onPick: (token: string) => void;
  /** A click outside the picker. */
  onClose: () => void;
}

export function StickerPicker({ stickers, onPick, onClose }: StickerPickerProps) {
  const root = useRef<HTMLDivElement>(null);
  // Above its button in the composer, moved in from the window's edges.
  usePopoverPlacement(root, 'parent', { side: 'above', gap: 8 });

  useEffect(() => {
    const closeOutside = (event: MouseEvent) => {
      if (event.target instanceof Node && !root.current?.contains(event.target)) onClose();
    };
    document.addEventListener('mousedown', closeOutside);
    return () => document.removeEventListener('mousedown', closeOutside);
  }, [onClose]);

  return (
    <div ref={root} className="sticker-picker" role="dialog" aria-label="Sticker">
      {groupStickers(stickers).map((group) => (
        <section key={group.serverName} className="sticker-picker-group" aria-label={group.serverName}>
          <h3 className="sticker-picker-server">{group.serverName.toUpperCase()}</h3>
          <div className="sticker-picker-grid">
            {group.stickers.map((sticker) => (
              <button
                key={sticker.id}
                type="button"
                className="sticker-picker-sticker"
                title={sticker.name}
                onClick={() => onPick(stickerToken(sticker))}
              >
                <img src={mediaUrl(sticker.url)} alt="" />
                <span>{sticker.name}</span>
              </button>
            ))}
          </div>
        </section>
      ))}
    </div>
  );
}
