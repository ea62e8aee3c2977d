// Frames the client sends on the gateway. Every frame is one JSON object whose `type` names it; the other
// fields stand beside it.
import type { Id, OutgoingAttachment } from './records';

export type ClientFrame =
  | { type: 'auth'; token: string }
  /** `afterMessageId`: the newest message held, on a re-join; the backend answers what came after it. */
  | { type: 'join_channel'; channelId: Id; afterMessageId?: Id }
  | { type: 'join_dm'; targetUserId: Id; afterMessageId?: Id }
  | { type: 'send_message'; content: string; replyTo: Id | null; attachment: OutgoingAttachment | null }
  /** The forum post view's reply into a thread, sent on the raw socket. */
  | { type: 'send_message'; content: string; threadId: Id }
  | {
      type: 'create_poll';
      question: string;
      options: string[];
      allowMultiple: boolean;
      anonymous: boolean;
      durationHours: number | null;
      replyTo: Id | null;
    }
  | { type: 'edit_message'; messageId: Id; content: string }
  | { type: 'delete_message'; messageId: Id }
  | { type: 'typing' }
  | { type: 'send_dm'; content: string; replyTo: Id | null; attachment: OutgoingAttachment | null }
  | { type: 'voice_join'; channelId: Id }
  | { type: 'voice_leave' };

/** A frame from the backend before its `type` has been looked at: any JSON object with a string `type`. */
export interface ServerFrame {
  type: string;
  [field: string]: unknown;
}

/** The frame in `text`, or null when the text is not JSON or not an object with a string `type`. */
export function parseServerFrame(text: string): ServerFrame | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return null;
  return typeof (value as { type?: unknown }).type === 'string' ? (value as ServerFrame) : null;
}
