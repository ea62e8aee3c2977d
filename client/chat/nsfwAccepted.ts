// Adult-content channels the user accepted during this run, in the page's session storage.
import type { Id } from '../core/records';

export const NSFW_KEY = 'nsfw_accepted';

export function acceptedNsfwChannels(storage: Storage = sessionStorage): Id[] {
  try {
    const value: unknown = JSON.parse(storage.getItem(NSFW_KEY) ?? '[]');
    return Array.isArray(value) ? value.filter((id): id is Id => typeof id === 'string') : [];
  } catch {
    return [];
  }
}

export function acceptNsfwChannel(channelId: Id, storage: Storage = sessionStorage): void {
  const accepted = acceptedNsfwChannels(storage);
  if (accepted.includes(channelId)) return;
  try {
    storage.setItem(NSFW_KEY, JSON.stringify([...accepted, channelId]));
  } catch {
    // Not storable: the channel stays gated after the next look.
  }
}
