// What the composer holds and shows, as the shell passes it in.
import type { Id, Message } from '../../core/records';

/** The file waiting to be sent with the next message. */
export interface PendingAttachment {
  file: File;
  isSpoiler: boolean;
}

/** The message being answered. */
export type ReplyTarget = Pick<Message, 'id' | 'username' | 'content'>;

/** Where the composer writes to. */
export type ComposerTarget = { kind: 'channel'; name: string } | { kind: 'dm'; username: string };

/** The open channel as the "/slowmode" command needs it. */
export interface OpenChannel {
  id: Id;
  server_id: Id;
}
