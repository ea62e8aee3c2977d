// The live camera picture of the stream settings of a running call: what the chosen camera delivers at
// the chosen size and rate, and whether that reaches the preset (a running camera share may hold the
// device at another size).
import { useEffect, useRef, useState } from 'react';
import './videoSettings.css';

export interface PreviewTarget {
  deviceId: string;
  width: number;
  height: number;
  fps: number;
}

/** The captures tried in turn, each only after the one before failed: strict first, then looser. */
export function previewRequests({ deviceId, width, height, fps }: PreviewTarget): MediaStreamConstraints[] {
  const device = deviceId ? { deviceId: { exact: deviceId } } : {};
  return [
    {
      video: {
        ...device,
        width: { min: width, ideal: width },
        height: { min: height, ideal: height },
        frameRate: { ideal: fps },
      },
      audio: false,
    },
    {
      video: { ...device, width: { exact: width }, height: { exact: height }, frameRate: { exact: fps } },
      audio: false,
    },
    {
      video: { ...device, width: { ideal: width }, height: { ideal: height }, frameRate: { ideal: fps } },
      audio: false,
    },
    { video: deviceId ? device : true, audio: false },
  ];
}

/** "1920x1080 @ 30fps ✓", or the note that the capture stays below 90 % of the preset's width or rate. */
export function previewOverlay(actual: MediaTrackSettings, target: Pick<PreviewTarget, 'width' | 'fps'>): string {
  const width = actual.width ?? 0;
  const fps = actual.frameRate ?? 0;
  const reached = width >= 0.9 * target.width && fps >= 0.9 * target.fps;
  const shown = `${actual.width ?? '?'}x${actual.height ?? '?'} @ ${Math.round(fps)}fps`;
  return `${shown}${reached ? ' ✓' : ' (Live limitiert durch aktiven Stream)'}`;
}

const stopAll = (stream: MediaStream | null) => stream?.getTracks().forEach((track) => track.stop());

export function CameraPreview(props: PreviewTarget & { mediaDevices?: Pick<MediaDevices, 'getUserMedia'> }) {
  const { deviceId, width, height, fps } = props;
  const mediaDevices = props.mediaDevices ?? globalThis.navigator?.mediaDevices;
  const video = useRef<HTMLVideoElement>(null);
  const [overlay, setOverlay] = useState<string | null>(null);

  useEffect(() => {
    let closed = false;
    let stream: MediaStream | null = null;
    const element = video.current;
    void (async () => {
      let failure: unknown = new Error('Keine Kamera verfügbar');
      for (const request of mediaDevices ? previewRequests({ deviceId, width, height, fps }) : []) {
        try {
          const captured = await mediaDevices.getUserMedia(request);
          // Closed (or moved on to other values) while the camera was starting: this capture is not wanted.
          if (closed) {
            stopAll(captured);
            return;
          }
          stream = captured;
          if (element) element.srcObject = captured;
          setOverlay(previewOverlay(captured.getVideoTracks()[0]?.getSettings() ?? {}, { width, fps }));
          return;
        } catch (error) {
          failure = error;
          if (closed) return;
        }
      }
      console.warn('Kamera-Vorschau Fehler:', failure);
    })();
    return () => {
      closed = true;
      stopAll(stream);
      if (element) element.srcObject = null;
      setOverlay(null);
    };
  }, [mediaDevices, deviceId, width, height, fps]);

  return (
    <div className="vs-preview" data-testid="camera-preview">
      <video ref={video} autoPlay playsInline muted />
      {overlay ? <span className="vs-preview-overlay">{overlay}</span> : null}
    </div>
  );
}
