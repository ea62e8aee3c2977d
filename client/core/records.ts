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
  /** The owned item whose effect each cosmetic slot shows; null when none is active. */
  active_frame?: string | null;
  active_banner_effect?: string | null;
  active_profile_theme?: string | null;
  active_name_effect?: string | null;
  active_list_effect?: string | null;
  active_speaking_ring?: string | null;
  active_frame_class?: string | null;
  active_name_class?: string | null;
  active_list_class?: string | null;
  active_speaking_ring_class?: string | null;
}

/** Answer of POST /auth/login and POST /auth/register. */
export interface AuthAnswer {
  token: string;
  user: User;
}

/** A server (community) as GET /servers lists it. */
export interface Server {
  id: Id;
  name: string;
  description?: string;
  icon?: MediaPath | null;
  banner?: MediaPath | null;
  /** Pixels of the banner above the channel list: 0 hides it, absent means 60. */
  banner_height?: 0 | 60 | 120 | 200;
  invite_code?: string;
  owner_id: Id;
  is_public?: boolean;
  member_count?: number;
  /** Appended to the icon path as "?v=" so a new icon is fetched. */
  updated_at?: IsoTime;
}

export interface Role {
  id: Id;
  /** The exact name "everyone" marks the everyone role. */
  name: string;
  color: Colour;
  /** Bit set of the permission table; absent counts as 0. */
  permissions?: number;
  /** A larger value is a higher role. */
  position: number;
  hoist?: boolean;
  mentionable?: boolean;
  /** A Unicode emoji shown before the role name. */
  icon?: string | null;
}

/** A user as a member of one server. */
export interface Member extends User {
  /** The member's roles, the everyone role included. */
  roles: Role[];
  /** The member is timed out while this lies in the future. */
  timeout_until?: IsoTime | null;
}

export interface Category {
  id: Id;
  name: string;
  position: number;
}

export type ChannelType = 'text' | 'voice' | 'forum';

export interface Channel {
  id: Id;
  server_id: Id;
  name: string;
  /** Announcement and media-only channels are text channels with a flag set. */
  type: ChannelType;
  /** Null places the channel below all categories. */
  category_id?: Id | null;
  position: number;
  topic?: string;
  /** 0 is off. */
  slowmode_seconds?: number;
  is_nsfw?: boolean;
  /** Only the owner and holders of `ADMINISTRATOR` may write. */
  is_announcement?: boolean;
  media_only?: boolean;
  /** Voice channels: most occupants, 0..99; 0 is unlimited. */
  user_limit?: number;
}

/** Answer of GET /servers/:id/channels. */
export interface ServerChannels {
  channels: Channel[];
  categories: Category[];
}

/** The answered message, as a message carries it. */
export interface ReplyPreview {
  /** The answered message's id, so that a reader can jump to it. */
  id?: Id | null;
  username: string;
  content: string;
}

export interface Attachment {
  url: MediaPath;
  filename: string;
  /** Types beginning "image/" or "video/" are shown inline. */
  mimetype: string;
  /** Bytes. */
  size: number;
  is_spoiler?: boolean;
}

/** Answer of POST /upload/attachment: an attachment before any spoiler choice. */
export type UploadedAttachment = Omit<Attachment, 'is_spoiler'>;

/** An attachment as the composer sends it in "send_message" and "send_dm". */
export interface OutgoingAttachment extends UploadedAttachment {
  isSpoiler: boolean;
}

/** A server's own emoji, written in text as ":" name ":". */
export interface ServerEmoji {
  id: Id;
  /** ASCII letters, digits and "_". */
  name: string;
  url: MediaPath;
}

/** A sticker a user may send; a sticker message's content is "[sticker:" id ":" name "]". */
export interface Sticker {
  id: Id;
  name: string;
  url: MediaPath;
}

/** A sticker of one of the user's servers, as the list of available stickers names it. */
export interface AvailableSticker extends Sticker {
  server_name: string;
}

/** One entry per distinct emoji on a message. */
export interface Reaction {
  /** A Unicode emoji, or ":" name ":" for a server emoji. */
  emoji: string;
  count: number;
  /** Ids of the users who reacted. */
  users: Id[];
}

export interface PollOption {
  id: Id;
  text: string;
  emoji?: string;
  votes: number;
  voted_by_me?: boolean;
  /** Empty or absent for anonymous polls. */
  voters?: { username: string }[];
}

export interface Poll {
  id: Id;
  options: PollOption[];
  allow_multiple?: boolean;
  anonymous?: boolean;
  closed?: boolean;
  expires_at?: IsoTime | null;
}

/** A poll as the composer's dialog hands it over, before it is sent. */
export interface NewPoll {
  question: string;
  options: string[];
  allowMultiple: boolean;
  anonymous: boolean;
  durationHours: number | null;
}

/** A message in a channel. */
export interface Message {
  id: Id;
  channel_id: Id;
  user_id: Id;
  /** The author's name at sending time. */
  username: string;
  /** Used when the author is not in the loaded member list. */
  avatar?: MediaPath | null;
  /** Text with mark-up; " " for a message that only carries an attachment. */
  content: string;
  created_at: IsoTime;
  edited_at?: IsoTime | null;
  pinned?: boolean;
  reply_message?: ReplyPreview | null;
  attachments?: Attachment[] | null;
  reactions?: Reaction[];
  poll?: Poll | null;
  /**
   * Set when an outside program posted the message through this webhook: `user_id` is then the webhook's
   * id, and `username` and `avatar` (an absolute http or https address) are what the program chose.
   */
  webhook_id?: Id | null;
}

/** A message of a direct conversation as the backend sends it. */
export interface DirectMessage extends Omit<Message, 'user_id' | 'channel_id' | 'attachments'> {
  sender_id: Id;
  receiver_id: Id;
  attachment?: Attachment | null;
}

/**
 * A direct message as the client keeps it: the single `attachment` became `attachments`, a list of one
 * element or null, so the message list treats channel and direct messages alike.
 */
export interface StoredDirectMessage extends Omit<DirectMessage, 'attachment'> {
  attachments: Attachment[] | null;
}

/** A role's overwrite in one channel. A bit is never set in both `allow` and `deny`. */
export interface PermissionOverwrite {
  role_id: Id;
  allow: number;
  deny: number;
}

export interface Ban {
  id: Id;
  user_id: Id;
  username: string;
  /** May be empty. */
  reason: string;
}

/** The partner of a direct conversation, as far as the conversation needs them. */
export interface DmPartner {
  id: Id;
  username: string;
  avatar?: MediaPath | null;
}

/** One entry of the recent-conversations list ("/dms/recent"). */
export interface RecentDm {
  other_id: Id;
  username: string;
  avatar?: MediaPath | null;
  last_message: string;
  last_message_at: IsoTime;
  last_sender_id: Id | null;
}

/** One of the signed-in user's bookmarks ("/bookmarks"), with the marked message's place and text. */
export interface Bookmark {
  id: Id;
  message_id: Id;
  server_id: Id;
  channel_id: Id;
  channel_name: string;
  username: string;
  avatar?: MediaPath | null;
  content: string;
  /** When the marked message was written. */
  msg_created_at: IsoTime;
  note?: string | null;
}

/** A channel or conversation the shell has just opened. */
export interface OpenedConversation {
  kind: 'channel' | 'dm';
  /** The channel's id, or the conversation partner's. */
  id: Id;
  /** Another one than was open before, not the same one chosen again. */
  changed: boolean;
}

/** A tag of a forum; shown as its emoji and name, or the name alone. */
export interface ForumTag {
  id: Id;
  name: string;
  emoji?: string | null;
}

/** A post of a forum channel. Its id is also the id of its reply thread. */
export interface ForumPost {
  id: Id;
  title: string;
  /** The opening text in full; the list shows `preview_text`. */
  content?: string;
  preview_text?: string;
  creator_name: string;
  reply_count: number;
  created_at: IsoTime;
  /** Falls back to `created_at` where a time of activity is needed. */
  last_activity?: IsoTime | null;
  upvotes: number;
  upvoted_by_me: boolean;
  pinned: boolean;
  /** An archived post accepts no replies. */
  archived: boolean;
  tags: ForumTag[];
  attachments?: Pick<Attachment, 'mimetype' | 'url'>[];
}

/** A reply in a forum post's thread. */
export interface ThreadMessage {
  id: Id;
  username: string;
  avatar?: MediaPath | null;
  content: string;
  attachments?: Pick<Attachment, 'mimetype' | 'url' | 'filename'>[] | null;
}
