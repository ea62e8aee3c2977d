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

const COUNT = new Intl.NumberFormat('de-DE');

/** The largest number below `atLeast` with one leading digit and zeros after it (443 → 400, 1001 → 1000). */
function roundBelow(atLeast: number): number {
  const below = Math.max(0, atLeast - 1);
  if (below < 10) return below;
  const step = 10 ** Math.floor(Math.log10(below));
  return Math.floor(below / step) * step;
}

/**
 * How many messages a search found: "1 Ergebnis", "25 Ergebnisse"; when the server only knows that there
 * are at least `total`, a round number below it: "Mehr als 1.000 Ergebnisse".
 */
export function resultCount(total: number, exact: boolean): string {
  if (!exact) return `Mehr als ${COUNT.format(roundBelow(total))} Ergebnisse`;
  return total === 1 ? '1 Ergebnis' : `${COUNT.format(total)} Ergebnisse`;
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
