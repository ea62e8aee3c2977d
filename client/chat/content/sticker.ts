export interface StickerReference {
  id: string;
  name: string;
}

/** The sticker a content of the form "[sticker:" id ":" name "]" stands for; null for other content. */
export function stickerReference(content: string): StickerReference | null {
  if (!content.startsWith('[sticker:') || !content.endsWith(']')) return null;
  const pieces = content.slice(1, -1).split(':');
  return { id: pieces[1] ?? '', name: pieces[2] ?? '' };
}
