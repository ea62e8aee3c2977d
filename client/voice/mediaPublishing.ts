// Camera and screen share of the voice session. Loaded with the first camera or screen action, so that
// none of it weighs on the page's first script; `VoiceManager` keeps the state and calls in here.
import { config } from '../core/config';
import { TOKEN_KEY } from '../core/apiClient';
import { hostBridge, type HostBridge } from '../core/hostBridge';
import { sounds } from '../core/sounds';
import type { Id } from '../core/records';
import type { LivekitSdk, RoomLike, TrackLike } from './livekitSdk';
import { autoBitrateKbps } from './qualityPresets';
import { captureTargetFromDeviceId, pickNativeSource, type CaptureTarget } from './screenCapture';
import { streamDiagLines } from './streamDiag';
import type { VoiceSettings } from './voiceTypes';

const LOG = '[VoiceManager]';

/**
 * What camera and screen share read and change of the voice session. Declared here rather than taken from
 * `VoiceManager`, which loads this module, so that the two never import each other.
 */
export interface PublishingSession {
  readonly room: RoomLike | null;
  readonly currentChannelId: Id | null;
  readonly settings: VoiceSettings;
  cameraEnabled: boolean;
  _nativeScreenshareActive: boolean;
  _nativeScreenAudio: MediaStreamTrack | null;
  setScreenShare(on: boolean): Promise<void>;
  _setOwnCamera(track: TrackLike | null): void;
  _setOwnScreen(track: TrackLike | null): void;
  _rebuildParticipants(): void;
  _startStreamStatsDebug(): void;
  _stopStreamStatsDebug(): void;
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

declare global {
  interface Window {
    /** Overrides the API base URL for the screen-share ingress request when set. */
    __KESTRUN_API__?: string;
  }
}

function encoding(width: number, height: number, fps: number) {
  return { maxBitrate: autoBitrateKbps(width, height, fps) * 1000, maxFramerate: fps, priority: 'high' as const };
}

export async function setCamera(
  manager: PublishingSession,
  room: RoomLike,
  sdk: LivekitSdk,
  on: boolean,
  overrides: VoiceSettings,
): Promise<void> {
  const settings = { ...manager.settings, ...overrides };
  console.log(LOG, 'setCamera:', on, settings);
  const local = room.localParticipant;
  if (!on) {
    manager._setOwnCamera(null);
    manager.cameraEnabled = false;
    try {
      await local.setCameraEnabled(false);
    } catch (error) {
      console.error(LOG, 'setCamera off error:', error);
    }
    manager._rebuildParticipants();
    return;
  }

  if (manager.cameraEnabled) {
    console.log(LOG, 'Kamera war an — erst aus, dann neu an');
    await local.setCameraEnabled(false).catch(() => undefined);
    await wait(200);
    // Left during the pause: there is no room to start the camera in any more.
    if (manager.room !== room) return;
  }
  manager.cameraEnabled = true;
  const width = settings.camWidth || 1280;
  const height = settings.camHeight || 720;
  const fps = settings.camFps || 30;
  console.log(LOG, `Kamera aktivieren: ${width}x${height}@${fps}fps`);

  if (settings.videoDevice) {
    try {
      await room.switchActiveDevice('videoinput', settings.videoDevice);
    } catch (error) {
      console.warn(LOG, 'switchDevice error:', error);
    }
  }

  try {
    await local.setCameraEnabled(
      true,
      { resolution: { width, height, frameRate: fps }, facingMode: 'user' },
      { videoCodec: 'vp9', videoEncoding: encoding(width, height, fps), degradationPreference: 'maintain-resolution' },
    );
    const track = local.getTrackPublication(sdk.TrackSource.Camera)?.track;
    console.log(LOG, 'Kamera Track:', track?.mediaStreamTrack.readyState, track?.mediaStreamTrack.getSettings?.());
    if (track) {
      // Taken out and put back, so that every view builds a fresh video element for the new track.
      manager._setOwnCamera(null);
      await wait(50);
      // Switched off or left meanwhile: the track is not shown again.
      if (manager.room === room && manager.cameraEnabled) manager._setOwnCamera(track);
    }
    console.log(LOG, 'Kamera erfolgreich aktiviert');
  } catch (error) {
    console.error(LOG, 'Kamera Fehler:', error);
    manager.cameraEnabled = false;
  }
  manager._rebuildParticipants();
}

interface IngressAnswer {
  whipUrl?: unknown;
  bearerToken?: unknown;
}

function apiBase(): string {
  return (typeof window !== 'undefined' && window.__KESTRUN_API__) || config.apiBaseUrl;
}

/** Asks the backend for a WHIP ingress into the voice room of that channel. */
async function requestIngress(channelId: string): Promise<{ whipUrl: string; bearerToken: string }> {
  // Outside the REST client: the host may reach the API under another address than the page.
  const response = await fetch(`${apiBase()}/voice/screenshare-ingress`, {
    method: 'POST',
    headers: {
      'Content-Type': 'application/json',
      Authorization: `Bearer ${localStorage.getItem(TOKEN_KEY) ?? ''}`,
    },
    body: JSON.stringify({ channelId }),
  });
  const answer = (await response.json()) as IngressAnswer;
  if (typeof answer.whipUrl !== 'string' || typeof answer.bearerToken !== 'string') {
    throw new Error('Antwort ohne Ingress-Daten');
  }
  return { whipUrl: answer.whipUrl, bearerToken: answer.bearerToken };
}

async function startNativeShare(
  manager: PublishingSession,
  room: RoomLike,
  sdk: LivekitSdk,
  bridge: HostBridge,
  size: { width: number; height: number; fps: number },
): Promise<void> {
  const { width, height, fps } = size;
  const picked = await pickNativeSource(globalThis.navigator?.mediaDevices, {
    video: { width, height, frameRate: fps },
    audio: true,
  });
  let target: CaptureTarget;
  try {
    target = captureTargetFromDeviceId(picked.deviceId);
    // The session's channel names the room even when the room itself never got through (a web view
    // without WebRTC still shares the screen natively).
    const ingress = await requestIngress(manager.currentChannelId ?? room.name);
    await bridge.invoke('start_screenshare', {
      whipUrl: ingress.whipUrl,
      bearerToken: ingress.bearerToken,
      captureType: target.type,
      hwnd: target.type === 'window' ? target.hwnd : null,
      monitorIndex: target.type === 'monitor' ? target.index : 0,
      width,
      height,
      fps,
      bitrateKbps: autoBitrateKbps(width, height, fps),
    });
  } catch (error) {
    // The browser path asks for its own capture; the picker's audio would otherwise stay open.
    for (const track of picked.audio) track.stop();
    throw error;
  }

  const audio = picked.audio[0];
  for (const extra of picked.audio.slice(1)) extra.stop();
  if (audio) {
    try {
      await room.localParticipant.publishTrack(audio, { source: sdk.TrackSource.ScreenShareAudio as never });
      manager._nativeScreenAudio = audio;
    } catch (error) {
      console.warn(LOG, 'Screen-Audio-Track konnte nicht veröffentlicht werden:', error);
      audio.stop();
    }
  }
  manager._nativeScreenshareActive = true;
  console.log(LOG, 'Nativer Screenshare via NVENC gestartet:', target);
}

async function startBrowserShare(
  manager: PublishingSession,
  room: RoomLike,
  sdk: LivekitSdk,
  size: { width: number; height: number; fps: number },
): Promise<void> {
  const { width, height, fps } = size;
  const local = room.localParticipant;
  await local.setScreenShareEnabled(
    true,
    { resolution: { width, height, frameRate: fps }, contentHint: 'motion', audio: true },
    // The kit takes a screen track's cap from `screenShareEncoding` only; the room's default would apply otherwise.
    {
      videoCodec: 'h264',
      screenShareEncoding: encoding(width, height, fps),
      degradationPreference: 'maintain-framerate',
    },
  );
  const track = local.getTrackPublication(sdk.TrackSource.ScreenShare)?.track;
  // The user stopped sharing through the web view's own control.
  track?.mediaStreamTrack.addEventListener(
    'ended',
    () => {
      void manager.setScreenShare(false).catch(() => undefined);
      sounds.streamStop();
    },
    { once: true },
  );
  manager._startStreamStatsDebug();
  manager._rebuildParticipants();
}

export async function setScreenShare(
  manager: PublishingSession,
  room: RoomLike,
  sdk: LivekitSdk,
  on: boolean,
  overrides: VoiceSettings,
): Promise<void> {
  if (!on) {
    await stopScreenShare(manager, room);
    return;
  }
  const settings = { ...manager.settings, ...overrides };
  const quality = settings.quality ?? { width: 1280, height: 720 };
  const fps = settings.fps || 30;
  const size = { width: quality.width || 1280, height: quality.height || 720, fps };
  console.log(LOG, 'Screenshare:', quality, fps);

  const bridge = hostBridge();
  if (bridge) {
    try {
      await startNativeShare(manager, room, sdk, bridge, size);
      return;
    } catch (error) {
      console.warn(LOG, 'Nativer Screenshare fehlgeschlagen, fallback auf Browser:', error);
    }
  }
  await startBrowserShare(manager, room, sdk, size);
}

/** Ends the host's native capture and the page's screen audio that went with it. */
export async function endNativeShare(manager: PublishingSession, room: RoomLike | null): Promise<void> {
  manager._nativeScreenshareActive = false;
  try {
    await hostBridge()?.invoke('stop_screenshare');
  } catch (error) {
    console.warn(LOG, 'stop_screenshare fehlgeschlagen:', error);
  }
  const audio = manager._nativeScreenAudio;
  manager._nativeScreenAudio = null;
  if (!audio) return;
  try {
    await room?.localParticipant.unpublishTrack(audio, true);
  } catch {
    // The room may be gone already; the capture is stopped below all the same.
  }
  audio.stop();
}

async function stopScreenShare(manager: PublishingSession, room: RoomLike): Promise<void> {
  manager._stopStreamStatsDebug();
  manager._setOwnScreen(null);
  if (manager._nativeScreenshareActive) {
    await endNativeShare(manager, room);
  } else {
    await room.localParticipant.setScreenShareEnabled(false).catch(() => undefined);
  }
  manager._rebuildParticipants();
}

/** One pass of the stream statistics loop: a "[StreamDiag]" line per outgoing video stream. */
export async function logStreamStats(room: RoomLike | null, sdk: LivekitSdk): Promise<void> {
  const track = room?.localParticipant.getTrackPublication(sdk.TrackSource.ScreenShare)?.track;
  if (!track) return;
  const report = await track.getRTCStatsReport();
  if (!report) return;
  for (const line of streamDiagLines(report)) console.log(line);
}
