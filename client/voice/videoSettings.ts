// The media settings the user keeps between calls, and the session settings a voice view starts from.
import type { VoiceSettings } from './voiceTypes';

export const VIDEO_SETTINGS_KEY = 'kestrun_video_settings';

export interface StoredVideoSettings {
  camQuality?: string;
  camWidth?: number;
  camHeight?: number;
  camFps?: number;
  screenQuality?: string;
  screenWidth?: number;
  screenHeight?: number;
  screenFps?: number;
  videoDevice?: string;
  audioDevice?: string;
}

export const DEFAULT_VIDEO_SETTINGS: Required<StoredVideoSettings> = {
  camQuality: '1080p',
  camWidth: 1920,
  camHeight: 1080,
  camFps: 30,
  screenQuality: '1080p',
  screenWidth: 1920,
  screenHeight: 1080,
  screenFps: 30,
  videoDevice: '',
  audioDevice: '',
};

/** The stored object; all defaults when nothing is stored, nothing when the text cannot be read. */
export function loadVideoSettings(storage: Pick<Storage, 'getItem'> = localStorage): StoredVideoSettings {
  const text = storage.getItem(VIDEO_SETTINGS_KEY);
  if (text === null) return { ...DEFAULT_VIDEO_SETTINGS };
  try {
    const parsed: unknown = JSON.parse(text);
    return parsed !== null && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : {};
  } catch {
    return {};
  }
}

/** Writes the whole object; a storage that refuses the write (full, or blocked) leaves the old value. */
export function saveVideoSettings(settings: StoredVideoSettings, storage?: Pick<Storage, 'setItem'>): void {
  try {
    // Inside the try: where storage is blocked, even reaching `localStorage` throws.
    (storage ?? localStorage).setItem(VIDEO_SETTINGS_KEY, JSON.stringify(settings));
  } catch {
    // The settings stay in effect for this opening; the next one starts from what was stored before.
  }
}

/**
 * Every field set: a stored value where it is set and of the field's type, else the default — the same
 * fallback each reader of the stored object applies.
 */
export function withVideoDefaults(stored: StoredVideoSettings): Required<StoredVideoSettings> {
  const filled: Record<string, unknown> = { ...DEFAULT_VIDEO_SETTINGS };
  for (const [field, fallback] of Object.entries(DEFAULT_VIDEO_SETTINGS)) {
    const value: unknown = stored[field as keyof StoredVideoSettings];
    if (value && typeof value === typeof fallback) filled[field] = value;
  }
  return filled as Required<StoredVideoSettings>;
}

/** The settings a voice view passes to its session, each value falling back to its default. */
export function voiceSettingsFromStored(stored: StoredVideoSettings): VoiceSettings {
  return {
    quality: {
      value: stored.screenQuality || '1080p',
      width: stored.screenWidth || 1920,
      height: stored.screenHeight || 1080,
    },
    fps: stored.screenFps || 30,
    camQuality: stored.camQuality || '1080p',
    camWidth: stored.camWidth || 1920,
    camHeight: stored.camHeight || 1080,
    camFps: stored.camFps || 30,
    audioDevice: stored.audioDevice || '',
    videoDevice: stored.videoDevice || '',
  };
}
