import { describe, expect, it } from 'vitest';
import type { Message } from '../../core/records';
import { dayLabel, dividerIndex, layoutRows } from './messageRows';

const now = new Date(2026, 2, 5, 18, 0, 0);

function at(id: string, time: Date, fields: Partial<Message> = {}): Message {
  return {
    id,
    channel_id: 'c-1',
    user_id: 'u-a',
    username: 'anna',
    content: id,
    created_at: time.toISOString(),
    ...fields,
  };
}

const base = new Date(2026, 2, 5, 12, 0, 0);
const later = (ms: number) => new Date(base.getTime() + ms);

describe('grouping', () => {
  it.each<[string, Message, boolean]>([
    ['4:59 later by the same author groups', at('b', later(299_000)), true],
    ['5:00 later does not', at('b', later(300_000)), false],
    ['another author does not', at('b', later(1000), { user_id: 'u-b' }), false],
    ['a reply never groups', at('b', later(1000), { reply_message: { username: 'anna', content: 'a' } }), false],
  ])('%s', (_name, second, grouped) => {
    const rows = layoutRows([at('a', base), second], null, now);
    expect(rows.map((row) => row.grouped)).toEqual([false, grouped]);
  });

  describe('posts of a webhook', () => {
    const hook = (id: string, ms: number, fields: Partial<Message> = {}) =>
      at(id, later(ms), { user_id: 'w-1', webhook_id: 'w-1', username: 'Baubot', avatar: null, ...fields });
    it.each<[string, Message, Message, boolean]>([
      ['the same name and picture group', hook('a', 0), hook('b', 1000), true],
      ['another name does not', hook('a', 0), hook('b', 1000, { username: 'anna' }), false],
      [
        'another picture does not',
        hook('a', 0, { avatar: 'https://bilder.example/a.png' }),
        hook('b', 1000, { avatar: 'https://bilder.example/b.png' }),
        false,
      ],
      [
        'a picture after none does not',
        hook('a', 0),
        hook('b', 1000, { avatar: 'https://bilder.example/a.png' }),
        false,
      ],
      [
        'another webhook under the same name does not',
        hook('a', 0),
        hook('b', 1000, { user_id: 'w-2', webhook_id: 'w-2' }),
        false,
      ],
      // A member's message and a post under that member's name and picture are never one group.
      [
        'a post after the member it names does not',
        at('a', base, { avatar: '/uploads/anna.png' }),
        hook('b', 1000, { username: 'anna', avatar: '/uploads/anna.png' }),
        false,
      ],
    ])('%s', (_name, first, second, grouped) => {
      expect(layoutRows([first, second], null, now).map((row) => row.grouped)).toEqual([false, grouped]);
    });
  });

  it('direct messages group by their sender', () => {
    const dm = (id: string, sender: string, time: Date) => ({
      ...at(id, time),
      user_id: '',
      sender_id: sender,
      receiver_id: 'u-z',
      attachments: null,
    });
    const rows = layoutRows(
      [dm('a', 'u-a', base), dm('b', 'u-a', later(1000)), dm('c', 'u-b', later(2000))],
      null,
      now,
    );
    expect(rows.map((row) => row.grouped)).toEqual([false, true, false]);
  });

  it('the first message of a new day never groups and starts a date divider', () => {
    const lateEvening = new Date(2026, 2, 4, 23, 58);
    const afterMidnight = new Date(2026, 2, 5, 0, 1);
    const rows = layoutRows([at('a', lateEvening), at('b', afterMidnight)], null, now);
    expect(rows.map((row) => [row.dayLabel, row.grouped])).toEqual([
      ['Gestern', false],
      ['Heute', false],
    ]);
  });

  it('the new-messages divider does not change how the next message groups', () => {
    const rows = layoutRows([at('a', base), at('b', later(1000)), at('c', later(2000))], 1, now);
    expect(rows.map((row) => [row.grouped, row.dividerBefore])).toEqual([
      [false, false],
      [true, false],
      [true, true],
    ]);
  });
});

describe('days', () => {
  it.each([
    ['today', new Date(2026, 2, 5, 0, 0), 'Heute'],
    ['yesterday', new Date(2026, 2, 4, 23, 59), 'Gestern'],
    ['older days by their German date', new Date(2026, 2, 3, 9, 0), '03. März 2026'],
    ['across a year', new Date(2025, 11, 31, 9, 0), '31. Dezember 2025'],
  ])('%s', (_name, time, label) => {
    expect(dayLabel(time, now)).toBe(label);
  });

  it('groups by day in order of first appearance', () => {
    const rows = layoutRows(
      [at('a', new Date(2026, 2, 3, 9)), at('b', new Date(2026, 2, 5, 9)), at('c', new Date(2026, 2, 3, 10))],
      null,
      now,
    );
    expect(rows.map((row) => [row.message.id, row.dayLabel])).toEqual([
      ['a', '03. März 2026'],
      ['c', null],
      ['b', 'Heute'],
    ]);
  });

  it('a time that does not parse keeps its row without a label', () => {
    const rows = layoutRows([{ ...at('a', base), created_at: 'kaputt' }], null, now);
    expect(rows).toHaveLength(1);
    expect(rows[0]?.dayLabel).toBe('');
  });
});

describe('new-messages divider', () => {
  it.each([
    [10, 3, 7],
    [10, 9, 1],
    [10, 10, null],
    [10, 12, null],
    [10, 0, null],
    [10, null, null],
  ])('with %i loaded and %s unread it stands before index %s', (length, count, index) => {
    expect(dividerIndex(length, count)).toBe(index);
  });

  it('3 unread of 10 puts the divider before the eighth message', () => {
    const messages = Array.from({ length: 10 }, (_, i) => at(`m-${i + 1}`, later(i * 1000)));
    const rows = layoutRows(messages, 3, now);
    expect(rows.filter((row) => row.dividerBefore).map((row) => row.message.id)).toEqual(['m-8']);
  });
});
