// Resolution presets for camera and screen, and the bitrate chosen automatically for a size and rate.

export interface QualityPreset {
  value: string;
  label: string;
  sub: string;
  width: number;
  height: number;
}

export const CAMERA_PRESETS: readonly QualityPreset[] = [
  { value: '360p', label: '360p', sub: 'Niedrig', width: 640, height: 360 },
  { value: '720p', label: '720p', sub: 'Gut', width: 1280, height: 720 },
  { value: '1080p', label: '1080p', sub: 'Hoch', width: 1920, height: 1080 },
  { value: '1440p', label: '1440p', sub: 'Sehr hoch', width: 2560, height: 1440 },
  { value: '4k', label: '4K', sub: 'Ultra', width: 3840, height: 2160 },
];

export const SCREEN_PRESETS: readonly QualityPreset[] = [
  { value: '480p', label: '480p', sub: 'Niedrig', width: 854, height: 480 },
  { value: '720p', label: '720p', sub: 'Gut', width: 1280, height: 720 },
  { value: '1080p', label: '1080p', sub: 'Hoch', width: 1920, height: 1080 },
  { value: '1440p', label: '1440p', sub: '2K', width: 2560, height: 1440 },
  { value: '4k', label: '4K', sub: 'Ultra', width: 3840, height: 2160 },
];

export const FRAME_RATES = [15, 30, 60] as const;

const MIN_KBPS = 500;
const MAX_KBPS = 50000;

/** Bitrate in kbit/s for a capture of that size and rate; missing or zero values count as 1280 × 720 at 30. */
export function autoBitrateKbps(width?: number, height?: number, fps?: number): number {
  const w = width || 1280;
  const h = height || 720;
  const f = Math.min(60, Math.max(5, fps || 30));
  const factor = 1.8 + (f / 60) * 3;
  const raw = ((w * h) / 1000) * factor;
  const rounded = Math.round(raw / 100) * 100;
  return Math.min(MAX_KBPS, Math.max(MIN_KBPS, rounded));
}
