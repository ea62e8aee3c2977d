import { describe, expect, it } from 'vitest';
import { withMissed } from './missedMessages';

const list = (...ids: string[]) => ids.map((id) => ({ id, text: `held ${id}` }));
const page = (...ids: string[]) => ids.map((id) => ({ id, text: `missed ${id}` }));
const ids = (messages: { id: string }[] | null) => messages?.map((message) => message.id) ?? null;

describe('placing a page of missed messages', () => {
  it.each([
    ['after the newest held', list('a', 'b'), 'b', page('c', 'd'), ['a', 'b', 'c', 'd']],
    ['an empty page changes nothing', list('a', 'b'), 'b', page(), ['a', 'b']],
    // A message that came live before the page is in it too: it takes its place there, once.
    ['before one that came live and is in it', list('a', 'b', 'd'), 'b', page('c', 'd'), ['a', 'b', 'c', 'd']],
    // One that came live after the page was read is newer than all of it.
    ['before one that came live later', list('a', 'b', 'z'), 'b', page('c', 'd'), ['a', 'b', 'c', 'd', 'z']],
    ['without those it holds already', list('a', 'b'), 'b', page('a', 'c', 'c'), ['a', 'b', 'c']],
    ['after an anchor that is not the newest', list('a', 'b', 'c'), 'a', page('b', 'x'), ['a', 'b', 'x', 'c']],
  ])('goes %s', (_name, held, afterId, missed, expected) => {
    expect(ids(withMissed(held, afterId, missed))).toEqual(expected);
  });

  it('keeps what it had as it was, and takes a page message in its newer form', () => {
    const held = list('a', 'b', 'c');
    const merged = withMissed(held, 'b', page('c'))!;
    expect(merged.slice(0, 2)).toEqual(held.slice(0, 2));
    expect(merged[2]).toEqual({ id: 'c', text: 'missed c' });
    expect(held).toEqual(list('a', 'b', 'c'));
  });

  it('is refused when the anchor is not held: the page is of a list no longer shown', () => {
    expect(withMissed(list('a', 'b'), 'q', page('r'))).toBeNull();
    expect(withMissed([], 'q', page('r'))).toBeNull();
  });
});
