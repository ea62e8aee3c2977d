import type { DirectMessage, StoredDirectMessage } from './records';

/** Turns the backend's single `attachment` into the `attachments` list the message list reads. */
export function toStoredDirectMessage(message: DirectMessage): StoredDirectMessage {
  const { attachment, ...rest } = message;
  return { ...rest, attachments: attachment ? [attachment] : null };
}
