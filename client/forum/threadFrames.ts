// What the gateway's forum frames change in an open post: its replies and its pinned and archived flags.
import type { ServerFrame } from '../core/gatewayFrames';
import type { Id, ThreadMessage } from '../core/records';

export interface OpenThread {
  replies: ThreadMessage[];
  pinned: boolean;
  archived: boolean;
}

function isReply(value: unknown): value is ThreadMessage {
  return value !== null && typeof value === 'object' && typeof (value as { id?: unknown }).id === 'string';
}

/** The thread after the frame; the same object when the frame is for another post or changes nothing. */
export function applyThreadFrame(thread: OpenThread, frame: ServerFrame, postId: Id): OpenThread {
  if (frame.threadId !== postId) return thread;
  switch (frame.type) {
    case 'new_thread_message': {
      const reply = frame.message;
      if (!isReply(reply) || thread.replies.some((held) => held.id === reply.id)) return thread;
      return { ...thread, replies: [...thread.replies, reply] };
    }
    case 'forum_post_pinned':
      return typeof frame.pinned === 'boolean' ? { ...thread, pinned: frame.pinned } : thread;
    case 'forum_post_archived':
      return typeof frame.archived === 'boolean' ? { ...thread, archived: frame.archived } : thread;
    default:
      return thread;
  }
}
