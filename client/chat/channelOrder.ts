// The channel list's order and the two reorder computations of a drop.
import type { Category, Channel, Id } from '../core/records';

export type DropSide = 'before' | 'after';

const byPosition = <T extends { position: number }>(a: T, b: T) => a.position - b.position;

/** The category a channel sits in; null and absent are the rows above the first category. */
export function categoryOf(channel: Pick<Channel, 'category_id'>): Id | null {
  return channel.category_id ?? null;
}

export interface ChannelGroups {
  categories: { category: Category; channels: Channel[] }[];
  /** The channels without a category, shown above the first category with no heading. */
  uncategorised: Channel[];
}

/**
 * Categories by position, each with its channels by position, and the channels without a category. A
 * channel naming a category that is not in the list is not shown.
 */
export function displayOrder(categories: readonly Category[], channels: readonly Channel[]): ChannelGroups {
  const sorted = [...channels].sort(byPosition);
  return {
    categories: [...categories].sort(byPosition).map((category) => ({
      category,
      channels: sorted.filter((channel) => categoryOf(channel) === category.id),
    })),
    uncategorised: sorted.filter((channel) => categoryOf(channel) === null),
  };
}

export interface ChannelMove {
  /** The request body's list: the target category's channels after the move. */
  request: { id: Id; position: number; category_id: Id | null }[];
  /** Every channel, the listed ones with their new position and category. */
  channels: Channel[];
}

/**
 * Drops `draggedId` into `targetCategory`: before or after the row `targetId`, or at the end when the drop
 * is not on a channel row (`targetId` null). Null when nothing is to be sent (no such channel, or the
 * drop is on the dragged row itself).
 */
export function moveChannel(
  channels: readonly Channel[],
  draggedId: Id,
  targetCategory: Id | null,
  targetId: Id | null,
  side: DropSide,
): ChannelMove | null {
  const dragged = channels.find((channel) => channel.id === draggedId);
  if (!dragged || targetId === draggedId) return null;
  const list = channels
    .filter((channel) => categoryOf(channel) === targetCategory && channel.id !== draggedId)
    .sort(byPosition);
  let index = list.length;
  if (targetId !== null) {
    const found = list.findIndex((channel) => channel.id === targetId);
    if (found < 0) return null;
    index = found + (side === 'after' ? 1 : 0);
  }
  list.splice(index, 0, dragged);
  const request = list.map((channel, position) => ({ id: channel.id, position, category_id: targetCategory }));
  const changed = new Map(request.map((entry) => [entry.id, entry]));
  return {
    request,
    channels: channels.map((channel) => {
      const entry = changed.get(channel.id);
      return entry ? { ...channel, position: entry.position, category_id: entry.category_id } : channel;
    }),
  };
}

/** Moves the dragged category before or after the target; null when it is dropped on itself. */
export function moveCategory(
  categories: readonly Category[],
  draggedId: Id,
  targetId: Id,
  side: DropSide,
): Category[] | null {
  const dragged = categories.find((category) => category.id === draggedId);
  if (!dragged || draggedId === targetId) return null;
  const list = categories.filter((category) => category.id !== draggedId).sort(byPosition);
  const found = list.findIndex((category) => category.id === targetId);
  if (found < 0) return null;
  list.splice(found + (side === 'after' ? 1 : 0), 0, dragged);
  return list.map((category, position) => ({ ...category, position }));
}
