import { expect, it } from 'vitest';
import { formatRelativeTime, replyCountText } from './cardTexts';

const now = Date.parse('2026-03-10T12:00:00Z');
const minutesAgo = (minutes: number) => new Date(now - minutes * 60_000).toISOString();

it.each<[string, string | null, string]>([
  ['no time', null, ''],
  ['30 seconds', new Date(now - 30_000).toISOString(), 'gerade eben'],
  ['1 minute', minutesAgo(1), 'vor 1 Min.'],
  ['59 minutes', minutesAgo(59), 'vor 59 Min.'],
  ['60 minutes', minutesAgo(60), 'vor 1 Std.'],
  ['23 hours 59 minutes', minutesAgo(24 * 60 - 1), 'vor 23 Std.'],
  ['24 hours', minutesAgo(24 * 60), 'vor 1 Tag'],
  ['47 hours', minutesAgo(47 * 60), 'vor 1 Tag'],
  ['48 hours', minutesAgo(48 * 60), 'vor 2 Tagen'],
])('activity %s ago reads "%s"', (_label, timestamp, expected) => {
  expect(formatRelativeTime(timestamp, now)).toBe(expected);
});

it.each([
  [0, '0 Antworten'],
  [1, '1 Antwort'],
  [2, '2 Antworten'],
])('%i replies read "%s"', (count, expected) => {
  expect(replyCountText(count)).toBe(expected);
});
