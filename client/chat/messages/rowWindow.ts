// Which rows the list draws: a window that ends at the newest row and grows by a page towards the top.
import type { Id } from '../../core/records';
import type { MessageRow } from './messageRows';

/** Rows drawn at first, and the number added each time the reader reaches the top of the window. */
export const WINDOW_PAGE = 150;

/**
 * The index of the first drawn row. `anchorId` names the first row drawn before; while the list follows
 * the bottom the window keeps one page, and a jump target above the window pulls the window up to it.
 */
export function windowStart(
  rows: readonly MessageRow[],
  anchorId: Id | null,
  stickToBottom: boolean,
  targetId: Id | null,
  page = WINDOW_PAGE,
): number {
  const newestPage = Math.max(0, rows.length - page);
  let start = anchorId === null ? -1 : rows.findIndex((row) => row.message.id === anchorId);
  if (start < 0) start = newestPage;
  if (stickToBottom) start = Math.max(start, newestPage);
  if (targetId !== null) {
    const target = rows.findIndex((row) => row.message.id === targetId);
    if (target >= 0 && target < start) start = Math.max(0, target - Math.floor(page / 2));
  }
  return start;
}
