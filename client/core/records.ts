// Records as the backend returns them. A missing optional field counts as absent, false or 0.

/** An opaque identifier (UUID text on the backend), compared as a string. */
export type Id = string;

/** An ISO 8601 time text. */
export type IsoTime = string;

/** A server-relative media path beginning with "/", shown behind the API base URL. */
export type MediaPath = string;

/** "#" followed by exactly six hexadecimal digits. */
export type Colour = string;

export type PresenceStatus = 'online' | 'idle' | 'dnd' | 'offline';

export type ActivityType = 'playing' | 'watching' | 'listening' | 'streaming';

export interface User {
  id: Id;
  username: string;
  email?: string;
  avatar?: MediaPath | null;
  banner?: MediaPath | null;
  accent_color?: Colour | null;
  status?: PresenceStatus;
  custom_status?: string | null;
  custom_status_emoji?: string | null;
  bio?: string;
  pronouns?: string;
  activity?: string | null;
  /** One of `ActivityType` as sent; any other text is shown like "playing". */
  activity_type?: string;
  created_at?: IsoTime;
  active_frame_class?: string;
  active_name_class?: string;
  active_list_class?: string;
  active_speaking_ring_class?: string;
}

/** Answer of POST /auth/login and POST /auth/register. */
export interface AuthAnswer {
  token: string;
  user: User;
}
