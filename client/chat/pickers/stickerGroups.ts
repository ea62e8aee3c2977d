import type { AvailableSticker, Sticker } from '../../core/records';

/** The message text that stands for a sticker: "[sticker:" id ":" name "]". */
export const stickerToken = (sticker: Pick<Sticker, 'id' | 'name'>) => `[sticker:${sticker.id}:${sticker.name}]`;

export interface StickerGroup {
  serverName: string;
  stickers: AvailableSticker[];
}

/** The stickers by their server, the groups in the order their servers first appear. */
export function groupStickers(stickers: readonly AvailableSticker[]): StickerGroup[] {
  const groups = new Map<string, AvailableSticker[]>();
  for (const sticker of stickers) {
    const group = groups.get(sticker.server_name);
    if (group) group.push(sticker);
    else groups.set(sticker.server_name, [sticker]);
  }
  return Array.from(groups, ([serverName, members]) => ({ serverName, stickers: members }));
}
