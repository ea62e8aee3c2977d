// The live camera preview of the video settings: the chosen camera at the chosen size and rate, with the
// size and rate the camera actually delivers. Each change of device, size or rate starts a new capture.
import { useEffect, useRef, useState } from 'react';
import './videoSettings.css';

export interface SettingsCameraPreviewProps {
  /** Empty for the system's default camera. */
  videoDevice: string;
  width: number;
  height: number;
  fps: number;
  /** Called once a capture runs; the page may now name its devices. */
  onCapture?: () => void;
}

/** What the preview asks the camera for: that device exactly when one is chosen, size and rate as ideals. */
export function previewConstraints({ videoDevice, width, height, fps }: SettingsCameraPreviewProps) {
  return {
    audio: false,
    video: {
      ...(videoDevice ? { deviceId: { exact: videoDevice } } : {}),
      width: { ideal: width || 1920 },
      height: { ideal: height || 1080 },
      frameRate: { ideal: fps || 30 },
    },
  } satisfies MediaStreamConstraints;
}

/** The line over a running capture, as the camera delivers it. */
export function captureCaption(settings: MediaTrackSettings): string {
  const rate = settings.frameRate === undefined ? '?' : String(Math.round(settings.frameRate));
  return `${settings.width ?? '?'}x${settings.height ?? '?'} @ ${rate}fps ✓`;
}

/** The text shown in place of the video when the capture fails. */
export function captureFailureText(error: unknown): string {
  const named = error !== null && typeof error === 'object' ? (error as { name?: unknown; message?: unknown }) : {};
  if (named.name === 'NotReadableError') return '⚠️ Kamera wird gerade verwendet';
  if (typeof named.message === 'string' && named.message !== '') return `⚠️ ${named.message}`;
  // Some refusals (a camera that cannot meet the request) come without a message; their name says what failed.
  return `⚠️ ${typeof named.name === 'string' && named.name !== '' ? named.name : String(error)}`;
}

function stopTracks(stream: MediaStream | null): void {
  for (const track of stream?.getTracks() ?? []) track.stop();
}

async function capture(props: SettingsCameraPreviewProps): Promise<MediaStream> {
  const devices = typeof navigator === 'undefined' ? undefined : navigator.mediaDevices;
  // Pages served over plain HTTP from another machine get no media devices at all.
  if (!devices?.getUserMedia) throw new Error('Kamera-Zugriff ist auf dieser Seite nicht verfügbar');
  return devices.getUserMedia(previewConstraints(props));
}

type Shown = { kind: 'waiting' } | { kind: 'live'; caption: string } | { kind: 'failed'; text: string };

/** One capture attempt for one set of props; it ends, and its tracks stop, when the preview closes. */
function CaptureAttempt(props: SettingsCameraPreviewProps) {
  const video = useRef<HTMLVideoElement>(null);
  const [shown, setShown] = useState<Shown>({ kind: 'waiting' });
  const { videoDevice, width, height, fps, onCapture } = props;
  const announce = useRef(onCapture);
  useEffect(() => {
    announce.current = onCapture;
  });

  useEffect(() => {
    let closed = false;
    let stream: MediaStream | null = null;
    capture({ videoDevice, width, height, fps }).then(
      (arrived) => {
        // A capture that arrives after the preview closed is never shown; its camera is released at once.
        if (closed) {
          stopTracks(arrived);
          return;
        }
        stream = arrived;
        if (video.current) video.current.srcObject = arrived;
        setShown({ kind: 'live', caption: captureCaption(arrived.getVideoTracks()[0]?.getSettings() ?? {}) });
        announce.current?.();
      },
      (error: unknown) => {
        if (!closed) setShown({ kind: 'failed', text: captureFailureText(error) });
      },
    );
    return () => {
      closed = true;
      stopTracks(stream);
    };
  }, [videoDevice, width, height, fps]);

  if (shown.kind === 'failed') {
    return (
      <div className="camera-preview camera-preview-failed" role="alert">
        {shown.text}
      </div>
    );
  }
  return (
    <div className="camera-preview">
      <video ref={video} aria-label="Kamera-Vorschau" autoPlay muted playsInline />
      {shown.kind === 'live' ? <span className="camera-preview-caption">{shown.caption}</span> : null}
    </div>
  );
}

export function SettingsCameraPreview(props: SettingsCameraPreviewProps) {
  const { videoDevice, width, height, fps } = props;
  // A new attempt per device, size and rate: the old one closes (and stops its tracks) before it starts.
  return <CaptureAttempt key={`${videoDevice}|${width}|${height}|${fps}`} {...props} />;
}
