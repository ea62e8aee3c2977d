// The overview's icon preview. A fresh upload carries "?t=" and the time, so the browser fetches the new
// picture even where the stored path did not change.
import { mediaUrl } from '../core/mediaUrl';

export function freshIconPreview(path: string, now: number): string {
  return `${path}?t=${now}`;
}

/** The address the preview shows: a full address unchanged, a stored path behind the API base URL. */
export function iconPreviewUrl(preview: string): string {
  return preview.startsWith('http') ? preview : mediaUrl(preview);
}

/** The stored path of a preview, without its cache-buster. */
export function iconPathOf(preview: string): string {
  return preview.split('?')[0] ?? preview;
}
