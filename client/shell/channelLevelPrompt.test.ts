import { describe, expect, it } from 'vitest';
import { muteUntil } from './channelLevelPrompt';

const now = new Date('2025-05-01T12:00:00.000Z');

describe('muteUntil', () => {
  it.each([
    ['1', '2025-05-01T13:00:00.000Z'],
    ['2', '2025-05-01T20:00:00.000Z'],
    [' 3 Tage', '2025-05-02T12:00:00.000Z'],
    ['4', null],
    ['x', null],
    ['5', null],
    ['0', null],
    ['', null],
  ])('answer "%s" gives %s', (answer, until) => {
    expect(muteUntil(answer, now)).toBe(until);
  });
});
