import { describe, expect, it } from 'vitest';
import { pollTimeLeft, totalVotes, voteShare } from './pollMath';

const now = Date.parse('2026-03-05T12:00:00Z');
const inMs = (ms: number) => new Date(now + ms).toISOString();

describe('poll time left', () => {
  it.each([
    ['20 minutes', inMs(20 * 60_000), 'Endet in 20 Min.'],
    ['30 seconds count as one minute', inMs(30_000), 'Endet in 1 Min.'],
    ['5 hours', inMs(5 * 3_600_000), 'Endet in 5 Std.'],
    ['50 hours as days', inMs(50 * 3_600_000), 'Endet in 2 Tagen'],
    ['30 hours as one day', inMs(30 * 3_600_000), 'Endet in 1 Tag'],
    ['the past', inMs(-1000), 'Beendet'],
    ['exactly now', inMs(0), 'Beendet'],
  ])('%s', (_name, expiresAt, text) => {
    expect(pollTimeLeft(expiresAt, now)).toBe(text);
  });
});

describe('poll shares', () => {
  it('nobody voted: every share is 0', () => {
    const poll = {
      id: 'p',
      options: [
        { id: 'a', text: 'A', votes: 0 },
        { id: 'b', text: 'B', votes: 0 },
      ],
    };
    const total = totalVotes(poll);
    expect(total).toBe(0);
    expect(poll.options.map((option) => voteShare(option.votes, total))).toEqual([0, 0]);
  });

  it('rounds to whole percent', () => {
    expect([voteShare(1, 3), voteShare(2, 3)]).toEqual([33, 67]);
  });
});
