// How the search results, bookmarks and pins put a message into words: its time, its text or the
// attachment stand-in, and the attachment count.
import { countText } from '../core/plural';
import type { Bookmark } from '../core/records';

const DAY_AND_TIME = new Intl.DateTimeFormat('de-DE', {
  day: '2-digit',
  month: '2-digit',
  hour: '2-digit',
  minute: '2-digit',
});
const DATE_AND_TIME = new Intl.DateTimeFormat('de-DE', {
  day: '2-digit',
  month: '2-digit',
  year: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
});
const DATE = new Intl.DateTimeFormat('de-DE', { day: '2-digit', month: '2-digit', year: 'numeric' });

/** Day, month, hour and minute, as the search dialog shows a result: "05.03., 14:07". */
export const dayAndTime = (time: string) => DAY_AND_TIME.format(new Date(time));

/** With the year, as the live search shows a result: "05.03.2026, 14:07". */
export const dateAndTime = (time: string) => DATE_AND_TIME.format(new Date(time));

/** The date alone, as a bookmark shows its message's: "05.03.2026". */
export const dateOnly = (time: string) => DATE.format(new Date(time));

/** The message's text, or "[Anhang]" for a message that only carries an attachment. */
export function textOrAttachment(content: string | null | undefined): string {
  return content?.trim() ? content : '[Anhang]';
}

/** The attachment line of the search dialog, or null without attachments. */
export function attachmentsLine(count: number): string | null {
  return count > 0 ? `📎 ${countText(count, 'Anhang', 'Anhänge')}` : null;
}

/** The attachment line of the live search, or null without attachments. */
export function attachmentLineShort(count: number): string | null {
  return count > 0 ? `📎 ${countText(count, 'Anhang', 'Anhänge')}` : null;
}

/** The bookmarks whose content, author or channel name holds the text, case-insensitive. */
export function matchingBookmarks(bookmarks: readonly Bookmark[], text: string): Bookmark[] {
  const needle = text.toLowerCase();
  return bookmarks.filter((bookmark) =>
    [bookmark.content, bookmark.username, bookmark.channel_name].some((field) =>
      (field ?? '').toLowerCase().includes(needle),
    ),
  );
}
