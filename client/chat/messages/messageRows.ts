// How the history is laid out: day groups with their labels, grouped follow-ups of one author and the
// place of the new-messages divider.
import type { Id, Message, StoredDirectMessage } from '../../core/records';
import { messageAuthorId } from '../../core/access';

/** A channel message or a direct message as the gateway store keeps it. */
export type ListMessage = Message | StoredDirectMessage;

/** A follow-up of the same author within this many milliseconds joins the message before it. */
export const GROUP_WINDOW_MS = 300_000;

export interface MessageRow {
  message: ListMessage;
  /** Unique among the rows: the message id, numbered on repeats (a conversation history may repeat one). */
  key: string;
  /** Set on the first message of a day group: the label of its date divider. */
  dayLabel: string | null;
  /** The label of the message's day group, also on the messages that do not start it. */
  day: string;
  grouped: boolean;
  /** The new-messages divider stands before this message. */
  dividerBefore: boolean;
}

const longDate = new Intl.DateTimeFormat('de-DE', { day: '2-digit', month: 'long', year: 'numeric' });

function localDayKey(date: Date): string {
  return `${date.getFullYear()}-${date.getMonth()}-${date.getDate()}`;
}

/** "Heute", "Gestern" or the long German date, for the local day of `time`. */
export function dayLabel(time: Date, now: Date): string {
  // A time that does not parse has no day to name; its group stays without a label instead of failing.
  if (Number.isNaN(time.getTime())) return '';
  if (localDayKey(time) === localDayKey(now)) return 'Heute';
  const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1);
  if (localDayKey(time) === localDayKey(yesterday)) return 'Gestern';
  return longDate.format(time);
}

/**
 * Index of the message the divider stands before: L − count, when that lies between 1 and L − 1;
 * otherwise null (no divider).
 */
export function dividerIndex(length: number, unreadCount: number | null): number | null {
  if (unreadCount === null) return null;
  const index = length - unreadCount;
  return index >= 1 && index <= length - 1 ? index : null;
}

/** When a message was written and its local day, read once per message object. */
interface Written {
  time: number;
  dayKey: string;
}
const writtenOf = new WeakMap<ListMessage, Written>();

function written(message: ListMessage): Written {
  let known = writtenOf.get(message);
  if (!known) {
    const date = new Date(message.created_at);
    known = { time: date.getTime(), dayKey: localDayKey(date) };
    writtenOf.set(message, known);
  }
  return known;
}

/**
 * Whether two messages show the same name and picture. A webhook's posts name both anew each time, so one
 * webhook speaks under many names: grouped, a post would pass as the author of the one above.
 */
function showsSameAuthor(message: ListMessage, previous: ListMessage): boolean {
  if (messageAuthorId(message) !== messageAuthorId(previous)) return false;
  if (!message.webhook_id && !previous.webhook_id) return true;
  return message.username === previous.username && (message.avatar ?? null) === (previous.avatar ?? null);
}

function startsGroup(message: ListMessage, previous: ListMessage | undefined, time: number, previousTime: number) {
  if (!previous || message.reply_message) return true;
  if (!showsSameAuthor(message, previous)) return true;
  return time - previousTime >= GROUP_WINDOW_MS;
}

/**
 * The rows in display order: messages split into day groups in order of first appearance, each group in
 * array order. `unreadCount` is the divider anchor's count for this conversation, or null.
 */
export function layoutRows(messages: readonly ListMessage[], unreadCount: number | null, now: Date): MessageRow[] {
  const divider = dividerIndex(messages.length, unreadCount);
  const dividerId: Id | undefined = divider === null ? undefined : messages[divider]?.id;
  const days = new Map<string, { label: string; entries: { message: ListMessage; time: number }[] }>();
  for (const message of messages) {
    const { time, dayKey } = written(message);
    let day = days.get(dayKey);
    if (!day) {
      day = { label: dayLabel(new Date(time), now), entries: [] };
      days.set(dayKey, day);
    }
    day.entries.push({ message, time });
  }
  const rows: MessageRow[] = [];
  const repeats = new Map<Id, number>();
  for (const day of days.values()) {
    day.entries.forEach(({ message, time }, index) => {
      const previous = day.entries[index - 1];
      const seen = repeats.get(message.id) ?? 0;
      repeats.set(message.id, seen + 1);
      rows.push({
        message,
        key: seen === 0 ? message.id : `${message.id}#${seen}`,
        dayLabel: index === 0 ? day.label : null,
        day: day.label,
        grouped: !startsGroup(message, previous?.message, time, previous?.time ?? 0),
        dividerBefore: message.id === dividerId,
      });
    });
  }
  return rows;
}
