import { expect, it } from 'vitest';
import { roomOptionsFor } from './roomOptions';
import type { VoiceSettings } from './voiceTypes';

it('fixes capture, publishing and receiving as the room needs them', () => {
  expect(roomOptionsFor({ camWidth: 1280, camHeight: 720, camFps: 30, fps: 30 })).toEqual({
    audioCaptureDefaults: { echoCancellation: true, noiseSuppression: true, autoGainControl: true, sampleRate: 48000 },
    videoCaptureDefaults: { resolution: { width: 1280, height: 720, frameRate: 30 } },
    publishDefaults: {
      audioPreset: { maxBitrate: 128000 },
      videoCodec: 'vp9',
      videoEncoding: { maxBitrate: 3_000_000, maxFramerate: 30, priority: 'high' },
      screenShareEncoding: { maxBitrate: 3_000_000, maxFramerate: 30, priority: 'high' },
      degradationPreference: 'maintain-resolution',
      stopMicTrackOnMute: false,
      simulcast: false,
    },
    adaptiveStream: false,
    dynacast: false,
  });
});

it.each<[string, VoiceSettings, object, object, object]>([
  [
    'missing values fall back to 1280 × 720 at 30',
    {},
    { width: 1280, height: 720, frameRate: 30 },
    { maxBitrate: 3_000_000, maxFramerate: 30 },
    { maxBitrate: 3_000_000, maxFramerate: 30 },
  ],
  [
    'camera and screen follow their own settings',
    { camWidth: 640, camHeight: 360, camFps: 15, quality: { value: '4k', width: 3840, height: 2160 }, fps: 60 },
    { width: 640, height: 360, frameRate: 15 },
    { maxBitrate: 600_000, maxFramerate: 15 },
    { maxBitrate: 39_800_000, maxFramerate: 60 },
  ],
  [
    'zeros count as missing',
    { camWidth: 0, camHeight: 0, camFps: 0, quality: { value: 'x', width: 0, height: 0 }, fps: 0 },
    { width: 1280, height: 720, frameRate: 30 },
    { maxBitrate: 3_000_000, maxFramerate: 30 },
    { maxBitrate: 3_000_000, maxFramerate: 30 },
  ],
])('%s', (_name, settings, resolution, camera, screen) => {
  const options = roomOptionsFor(settings);
  expect(options.videoCaptureDefaults?.resolution).toEqual(resolution);
  expect(options.publishDefaults?.videoEncoding).toEqual({ ...camera, priority: 'high' });
  expect(options.publishDefaults?.screenShareEncoding).toEqual({ ...screen, priority: 'high' });
});
