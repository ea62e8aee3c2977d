import { describe, expect, it } from 'vitest';
import type { Bookmark } from '../core/records';
import {
  attachmentLineShort,
  attachmentsLine,
  dateAndTime,
  dateOnly,
  dayAndTime,
  matchingBookmarks,
  resultCount,
  textOrAttachment,
} from './resultText';

// A local time, so the expected texts hold in every time zone.
const fifthOfMarch = new Date(2026, 2, 5, 14, 7).toISOString();

describe('times', () => {
  it.each([
    ['day and time', dayAndTime, '05.03., 14:07'],
    ['date and time', dateAndTime, '05.03.2026, 14:07'],
    ['date only', dateOnly, '05.03.2026'],
  ])('%s in the German form', (_name, format, expected) => {
    expect(format(fifthOfMarch)).toBe(expected);
  });
});

describe('message text', () => {
  it.each([
    ['Hallo', 'Hallo'],
    [' ', '[Anhang]'],
    ['', '[Anhang]'],
    [null, '[Anhang]'],
  ])('%j reads %j', (content, expected) => {
    expect(textOrAttachment(content)).toBe(expected);
  });

  it.each([
    [0, null, null],
    [1, '📎 1 Anhang', '📎 1 Anhang'],
    [3, '📎 3 Anhänge', '📎 3 Anhänge'],
  ])('%i attachments: %j in the search dialog, %j in the live search', (count, long, short) => {
    expect(attachmentsLine(count)).toBe(long);
    expect(attachmentLineShort(count)).toBe(short);
  });
});

describe('bookmark filter', () => {
  const bookmark = (id: string, content: string, username: string, channel_name: string): Bookmark => ({
    id,
    message_id: `m-${id}`,
    server_id: 's-1',
    channel_id: 'c-1',
    channel_name,
    username,
    content,
    msg_created_at: fifthOfMarch,
  });
  const bookmarks = [
    bookmark('1', 'Treffen am Freitag', 'bob', 'allgemein'),
    bookmark('2', 'Rezept für Kuchen', 'Cleo', 'kochen'),
    bookmark('3', ' ', 'dave', 'bilder'),
  ];

  it.each([
    ['', ['1', '2', '3']],
    ['freitag', ['1']],
    ['CLEO', ['2']],
    ['koch', ['2']],
    ['e', ['1', '2', '3']],
    ['nirgends', []],
  ])('%j keeps %j by content, author or channel, case-insensitive', (text, ids) => {
    expect(matchingBookmarks(bookmarks, text).map((entry) => entry.id)).toEqual(ids);
  });
});

describe('result count', () => {
  it.each<[number, boolean, string]>([
    [1, true, '1 Ergebnis'],
    [2, true, '2 Ergebnisse'],
    [0, true, '0 Ergebnisse'],
    [1000, true, '1.000 Ergebnisse'],
    // At least that many: a round number below it.
    [1001, false, 'Mehr als 1.000 Ergebnisse'],
    [444, false, 'Mehr als 400 Ergebnisse'],
    [400, false, 'Mehr als 300 Ergebnisse'],
    [26, false, 'Mehr als 20 Ergebnisse'],
    [7, false, 'Mehr als 6 Ergebnisse'],
    [12345, false, 'Mehr als 10.000 Ergebnisse'],
  ])('%i (exact: %s) reads %j', (total, exact, text) => {
    expect(resultCount(total, exact)).toBe(text);
  });
});
