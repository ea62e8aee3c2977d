import { expect, it } from 'vitest';
import { autoBitrateKbps } from './qualityPresets';

it.each([
  [640, 360, 15, 600],
  [854, 480, 30, 1400],
  [1280, 720, 15, 2400],
  [1920, 1080, 30, 6800],
  [1920, 1080, 60, 10000],
  [3840, 2160, 60, 39800],
  [undefined, undefined, undefined, 3000],
  [100, 100, 30, 500],
  [7680, 4320, 60, 50000],
  [1920, 1080, 0, 6800],
  [1920, 1080, 120, 10000],
])('%s × %s at %s fps gives %s kbit/s', (width, height, fps, kbps) => {
  expect(autoBitrateKbps(width, height, fps)).toBe(kbps);
});
