// What a native screen share captures: the web view's picker names the chosen source, the desktop host
// captures it itself. The picker's video is never sent; only its audio may be.

export type CaptureTarget = { type: 'window'; hwnd: number | null } | { type: 'monitor'; index: number };

/** The first monitor: what is captured when the picker names nothing the host understands. */
export const DEFAULT_TARGET: CaptureTarget = { type: 'monitor', index: 0 };

function integerField(deviceId: string): number | null {
  const field = deviceId.split(':')[1] ?? '';
  if (!/^\s*[+-]?\d/.test(field)) return null;
  const value = Number.parseInt(field, 10);
  return Number.isSafeInteger(value) ? value : null;
}

/** The target a picked source's device id names: "window:<handle>:…", "screen:<n>:…" or "monitor:<n>:…". */
export function captureTargetFromDeviceId(deviceId: string): CaptureTarget {
  if (deviceId.startsWith('window:')) return { type: 'window', hwnd: integerField(deviceId) };
  if (deviceId.startsWith('screen:') || deviceId.startsWith('monitor:')) {
    // A negative number is the web view's own id for a screen it made up, not a monitor of the system.
    return { type: 'monitor', index: Math.max(0, integerField(deviceId) ?? 0) };
  }
  return DEFAULT_TARGET;
}

export interface PickedSource {
  /** The device id of the picked video source; empty when the web view named none or showed no picker. */
  deviceId: string;
  /** The audio the picker delivered, if any. */
  audio: MediaStreamTrack[];
}

/**
 * Refusals of a web view that cannot capture at all, as opposed to the user cancelling. The desktop host's
 * web view on X11 without a desktop portal has no display source and answers OverconstrainedError.
 */
const CANNOT_CAPTURE = new Set([
  'NotSupportedError',
  'TypeError',
  'InvalidStateError',
  'OverconstrainedError',
  'NotFoundError',
]);

function errorName(error: unknown): string {
  return error !== null && typeof error === 'object' && 'name' in error ? String(error.name) : '';
}

/**
 * Lets the user pick the source of a native share. A web view without a display-capture picker (the
 * desktop host on X11 without a desktop portal) yields the default target without audio; the user
 * cancelling, and every other refusal, rejects.
 */
export async function pickNativeSource(
  mediaDevices: Pick<MediaDevices, 'getDisplayMedia'> | undefined,
  constraints: DisplayMediaStreamOptions,
): Promise<PickedSource> {
  if (typeof mediaDevices?.getDisplayMedia !== 'function') return { deviceId: '', audio: [] };
  let stream: MediaStream;
  try {
    stream = await mediaDevices.getDisplayMedia(constraints);
  } catch (error) {
    if (CANNOT_CAPTURE.has(errorName(error))) return { deviceId: '', audio: [] };
    throw error;
  }
  let deviceId = '';
  for (const track of stream.getVideoTracks()) {
    deviceId ||= track.getSettings().deviceId ?? '';
    // The host captures the source itself; the web view's copy is never sent.
    track.stop();
  }
  return { deviceId, audio: stream.getAudioTracks() };
}
