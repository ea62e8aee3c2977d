import { describe, expect, it } from 'vitest';
import type { Category, Channel } from '../core/records';
import { displayOrder, moveCategory, moveChannel, type DropSide } from './channelOrder';

const ch = (id: string, category_id: string | null | undefined, position: number): Channel => ({
  id,
  server_id: 's-1',
  name: id,
  type: 'text',
  category_id,
  position,
});
const cat = (id: string, position: number): Category => ({ id, name: id.toUpperCase(), position });

// Category A holds a1..a3 (with a gap in the numbering), B holds b1, C is empty; x1, x2 have no category.
const categories = [cat('B', 1), cat('A', 0), cat('C', 2)];
const channels = [
  ch('a3', 'A', 7),
  ch('a1', 'A', 0),
  ch('a2', 'A', 3),
  ch('b1', 'B', 0),
  ch('x2', null, 1),
  ch('x1', undefined, 0),
  ch('lost', 'Z', 0),
];

describe('displayOrder', () => {
  it('sorts categories and channels by position and leaves out channels of unknown categories', () => {
    const groups = displayOrder(categories, channels);
    expect(groups.categories.map(({ category, channels: list }) => [category.id, list.map((c) => c.id)])).toEqual([
      ['A', ['a1', 'a2', 'a3']],
      ['B', ['b1']],
      ['C', []],
    ]);
    expect(groups.uncategorised.map((c) => c.id)).toEqual(['x1', 'x2']);
  });
});

describe('moveChannel', () => {
  it.each([
    {
      name: 'lower half of the last row: to the end',
      dragged: 'a1',
      category: 'A',
      target: 'a3',
      side: 'after',
      order: ['a2', 'a3', 'a1'],
    },
    {
      name: 'upper half of the first row: to the top',
      dragged: 'a3',
      category: 'A',
      target: 'a1',
      side: 'before',
      order: ['a3', 'a1', 'a2'],
    },
    {
      name: 'after a middle row',
      dragged: 'a1',
      category: 'A',
      target: 'a2',
      side: 'after',
      order: ['a2', 'a1', 'a3'],
    },
    { name: 'into another category', dragged: 'a2', category: 'B', target: 'b1', side: 'before', order: ['a2', 'b1'] },
    { name: 'into an empty category', dragged: 'b1', category: 'C', target: null, side: 'after', order: ['b1'] },
    {
      name: 'among the channels without a category, off the rows',
      dragged: 'a1',
      category: null,
      target: null,
      side: 'before',
      order: ['x1', 'x2', 'a1'],
    },
  ] as {
    name: string;
    dragged: string;
    category: string | null;
    target: string | null;
    side: DropSide;
    order: string[];
  }[])('$name', ({ dragged, category, target, side, order }) => {
    const move = moveChannel(channels, dragged, category, target, side);
    expect(move?.request).toEqual(order.map((id, position) => ({ id, position, category_id: category })));
  });

  it('the category the channel left keeps its old positions; the others are unchanged', () => {
    const move = moveChannel(channels, 'a2', 'B', 'b1', 'after');
    const byId = new Map(move?.channels.map((channel) => [channel.id, channel]));
    expect(byId.get('a2')).toMatchObject({ category_id: 'B', position: 1 });
    expect(byId.get('b1')).toMatchObject({ category_id: 'B', position: 0 });
    expect(byId.get('a1')?.position).toBe(0);
    expect(byId.get('a3')?.position).toBe(7);
    expect(move?.channels).toHaveLength(channels.length);
  });

  it('a drop on the dragged row itself sends nothing', () => {
    expect(moveChannel(channels, 'a2', 'A', 'a2', 'after')).toBeNull();
  });
});

describe('moveCategory', () => {
  it.each([
    ['C', 'A', 'before', ['C', 'A', 'B']],
    ['A', 'C', 'after', ['B', 'C', 'A']],
    ['A', 'B', 'after', ['B', 'A', 'C']],
  ] as [string, string, DropSide, string[]][])('%s dropped on %s (%s) gives %o', (dragged, target, side, order) => {
    expect(moveCategory(categories, dragged, target, side)).toEqual(
      order.map((id, position) => ({ id, name: id.toUpperCase(), position })),
    );
  });

  it('on itself: nothing', () => {
    expect(moveCategory(categories, 'B', 'B', 'before')).toBeNull();
  });
});
