// What the gateway store hands to the unread state and the UI sounds. The page registers the unread
// state's operations here at start-up; until then every call is a no-op, so the gateway runs on its own.
import type { Id, Message, StoredDirectMessage } from './records';

/** The sounds the gateway store plays. */
export type GatewaySound = 'message' | 'dm' | 'join' | 'leave' | 'notification';

export interface UnreadHooks {
  /** A "new_message" outside the followed channel, also one of the user's own sent elsewhere. */
  addUnreadChannel(channelId: Id, message: Message, ownName: string | null): void;
  /** A "mention" frame. */
  addMention(channelId: Id, message: Message, ownName: string | null): void;
  /** A "new_dm" from someone else outside the followed conversation. */
  addUnreadDm(senderId: Id, message: StoredDirectMessage): void;
  /** `joinChannel`: the channel's counter and its mentions end. */
  clearUnreadChannel(channelId: Id): void;
  /** `joinDm`: the conversation's counter ends. */
  clearUnreadDm(userId: Id): void;
  /**
   * Whether a "new_message" outside the followed channel earns the "notification" sound: the channel is
   * not silenced, and its level is not "mentions" or the message mentions the user.
   */
  wantsNotificationSound(channelId: Id, message: Message, ownName: string | null): boolean;
  /** Plays one sound; the sound gate and do-not-disturb are the player's business. */
  playSound(sound: GatewaySound): void;
}

export const silentUnreadHooks: UnreadHooks = {
  addUnreadChannel() {},
  addMention() {},
  addUnreadDm() {},
  clearUnreadChannel() {},
  clearUnreadDm() {},
  wantsNotificationSound: () => false,
  playSound() {},
};

let current: UnreadHooks = silentUnreadHooks;

/**
 * Makes `hooks` the ones the gateway store calls. Returns a function that goes back to the silent default,
 * unless another registration has taken over since.
 */
export function registerUnreadHooks(hooks: UnreadHooks): () => void {
  current = hooks;
  return () => {
    if (current === hooks) current = silentUnreadHooks;
  };
}

export function unreadHooks(): UnreadHooks {
  return current;
}
