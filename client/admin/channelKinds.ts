// The five kinds a new channel can have. The backend knows three types; announcement and media-only
// channels are text channels with a flag set.
import type { ChannelType, Id } from '../core/records';
import { dashChannelSpaces } from './channelName';
import type { NewChannel } from './channelRequests';

export type ChannelKindKey = 'text' | 'voice' | 'announcement' | 'media' | 'forum';

export interface ChannelKind {
  key: ChannelKindKey;
  icon: string;
  title: string;
  description: string;
  /** What a channel of this kind is created with. */
  type: ChannelType;
  is_announcement: boolean;
  media_only: boolean;
}

/** In the order of the tiles. */
export const CHANNEL_KINDS: readonly ChannelKind[] = [
  {
    key: 'text',
    icon: '#',
    title: 'Text',
    description: 'Schreiben, Bilder & Dateien teilen',
    type: 'text',
    is_announcement: false,
    media_only: false,
  },
  {
    key: 'voice',
    icon: '🔊',
    title: 'Voice',
    description: 'Sprachchat mit Bildschirmübertragung',
    type: 'voice',
    is_announcement: false,
    media_only: false,
  },
  {
    key: 'announcement',
    icon: '📢',
    title: 'Ankündigung',
    description: 'Nur Admins können schreiben',
    type: 'text',
    is_announcement: true,
    media_only: false,
  },
  {
    key: 'media',
    icon: '🖼️',
    title: 'Nur Medien',
    description: 'Nachrichten brauchen Bild/Video',
    type: 'text',
    is_announcement: false,
    media_only: true,
  },
  {
    key: 'forum',
    icon: '📋',
    title: 'Forum',
    description: 'Themen-Posts mit Tags und Antworten',
    type: 'forum',
    is_announcement: false,
    media_only: false,
  },
];

export const FIRST_CHANNEL_KIND: ChannelKindKey = 'text';

export function channelKind(key: ChannelKindKey): ChannelKind {
  return CHANNEL_KINDS.find((kind) => kind.key === key) ?? CHANNEL_KINDS[0]!;
}

/** The create request's body: the name only trimmed, never lower-cased. */
export function newChannelBody(name: string, key: ChannelKindKey, categoryId: Id | null): NewChannel {
  const { type, is_announcement, media_only } = channelKind(key);
  return { name: dashChannelSpaces(name.trim()), type, category_id: categoryId, is_announcement, media_only };
}
