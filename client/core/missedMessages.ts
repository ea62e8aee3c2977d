import type { Id } from './records';

/**
 * The held list with a page of missed messages placed right after the message it follows, oldest first.
 * Messages that came live before the page and are in it take their place in the page; those held after
 * the anchor that the page lacks came later and stay at the end. Null when the anchor is not held: the
 * page belongs to a list the client no longer shows.
 */
export function withMissed<M extends { id: Id }>(held: readonly M[], afterId: Id, page: readonly M[]): M[] | null {
  const anchor = held.findIndex((message) => message.id === afterId);
  if (anchor < 0) return null;
  const head = held.slice(0, anchor + 1);
  const headIds = new Set(head.map((message) => message.id));
  const missed: M[] = [];
  const missedIds = new Set<Id>();
  for (const message of page) {
    if (headIds.has(message.id) || missedIds.has(message.id)) continue;
    missedIds.add(message.id);
    missed.push(message);
  }
  const later = held.slice(anchor + 1).filter((message) => !missedIds.has(message.id));
  return [...head, ...missed, ...later];
}
