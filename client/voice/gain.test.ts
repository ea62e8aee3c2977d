import { expect, it } from 'vitest';
import { gainForPercent } from './gain';

it.each([
  [100, 1],
  [0, 0],
  [50, 0.5],
  [150, 1.5],
  [200, 2],
  [-20, 0],
  [250, 2],
  [Infinity, 2],
  [-Infinity, 0],
  [NaN, 1],
])('%s %% gives gain %s', (percent, gain) => {
  expect(gainForPercent(percent)).toBe(gain);
});
