// The options a voice room is created with, fixed from the session's settings at creation.
import type { RoomOptions } from 'livekit-client';
import { autoBitrateKbps } from './qualityPresets';
import type { VoiceSettings } from './voiceTypes';

/** Microphone audio is capped at 128 kbit/s. */
export const MIC_MAX_BITRATE = 128000;

export function roomOptionsFor(settings: VoiceSettings): RoomOptions {
  const camWidth = settings.camWidth || 1280;
  const camHeight = settings.camHeight || 720;
  const camFps = settings.camFps || 30;
  const screenWidth = settings.quality?.width || 1280;
  const screenHeight = settings.quality?.height || 720;
  const screenFps = settings.fps || 30;
  return {
    audioCaptureDefaults: { echoCancellation: true, noiseSuppression: true, autoGainControl: true, sampleRate: 48000 },
    videoCaptureDefaults: { resolution: { width: camWidth, height: camHeight, frameRate: camFps } },
    publishDefaults: {
      audioPreset: { maxBitrate: MIC_MAX_BITRATE },
      videoCodec: 'vp9',
      videoEncoding: {
        maxBitrate: autoBitrateKbps(camWidth, camHeight, camFps) * 1000,
        maxFramerate: camFps,
        priority: 'high',
      },
      screenShareEncoding: {
        maxBitrate: autoBitrateKbps(screenWidth, screenHeight, screenFps) * 1000,
        maxFramerate: screenFps,
        priority: 'high',
      },
      degradationPreference: 'maintain-resolution',
      // Muting keeps the microphone track published and only mutes it.
      stopMicTrackOnMute: false,
      simulcast: false,
    },
    // Video is received at full quality at all times and published as a single layer.
    adaptiveStream: false,
    dynacast: false,
  };
}
