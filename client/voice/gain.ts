// Volume of one member's microphone or screen audio, as a percentage of unity gain.

export const DEFAULT_VOLUME_PERCENT = 100;
export const MAX_VOLUME_PERCENT = 200;

/** Gain node value for a volume: 100 % is unity, 200 % doubles the amplitude, nothing below 0 or above 200 %. */
export function gainForPercent(percent: number): number {
  // A value that is not a number at all leaves the member at unity rather than silencing them.
  if (!Number.isFinite(percent)) return Number.isNaN(percent) ? 1 : percent > 0 ? MAX_VOLUME_PERCENT / 100 : 0;
  return Math.min(MAX_VOLUME_PERCENT, Math.max(0, percent)) / 100;
}
