import { describe, expect, it } from 'vitest';
import { videoStatsLine, videoStatsSample, type VideoStatsSample } from './videoStats';

const report = (...entries: Record<string, unknown>[]) =>
  new Map(entries.map((entry, index) => [String(index), entry]));

const inbound = {
  type: 'inbound-rtp',
  kind: 'video',
  frameWidth: 1920,
  frameHeight: 1080,
  framesPerSecond: 29.6,
  bytesReceived: 1_000_000,
  timestamp: 10_000,
};

describe('videoStatsSample', () => {
  it('reads the received video of a remote track and the sent video of the own one', () => {
    const audio = { type: 'inbound-rtp', kind: 'audio', bytesReceived: 9_999_999 };
    const sent = {
      type: 'outbound-rtp',
      kind: 'video',
      frameWidth: 1280,
      frameHeight: 720,
      bytesSent: 500,
      timestamp: 5,
    };
    expect(videoStatsSample(report(audio, inbound))).toEqual({
      width: 1920,
      height: 1080,
      fps: 29.6,
      bytes: 1_000_000,
      timestamp: 10_000,
    });
    expect(videoStatsSample(report(sent, { type: 'candidate-pair', bytesSent: 99_999 }))).toEqual({
      width: 1280,
      height: 720,
      fps: null,
      bytes: 500,
      timestamp: 5,
    });
  });

  it('takes the layer carrying most, and nothing without video', () => {
    const small = { ...inbound, frameWidth: 640, frameHeight: 360, bytesReceived: 10 };
    expect(videoStatsSample(report(small, inbound))?.width).toBe(1920);
    expect(videoStatsSample(report(inbound, small))?.width).toBe(1920);
    expect(videoStatsSample(report({ type: 'inbound-rtp', kind: 'audio' }))).toBeNull();
  });
});

describe('videoStatsLine', () => {
  const first: VideoStatsSample = { width: 1920, height: 1080, fps: 29.6, bytes: 1_000_000, timestamp: 10_000 };
  it.each<[string, VideoStatsSample | null, VideoStatsSample, string]>([
    ['the first sample', null, first, '1920x1080 · 30 fps · ? kbps'],
    ['a second later', first, { ...first, bytes: 1_850_000, timestamp: 11_000 }, '1920x1080 · 30 fps · 6.800 kbps'],
    ['a restarted counter', first, { ...first, bytes: 10, timestamp: 11_000 }, '1920x1080 · 30 fps · ? kbps'],
    ['the same report', first, first, '1920x1080 · 30 fps · ? kbps'],
    [
      'nothing decoded yet',
      null,
      { width: null, height: null, fps: null, bytes: 0, timestamp: 0 },
      '? · ? fps · ? kbps',
    ],
  ])('%s', (_, previous, current, line) => {
    expect(videoStatsLine(previous, current)).toBe(line);
  });
});
