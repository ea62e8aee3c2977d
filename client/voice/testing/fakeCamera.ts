// A stand-in for the page's media devices: cameras and microphones to list, and captures whose answer a
import { act } from '@testing-library/react';
// test decides. Every capture and every stopped track is written to `log`, in order.
import { deferred } from './fakeLivekit';

export interface FakeCapture {
  constraints: MediaStreamConstraints;
  /** Delivers a stream whose one video track reports `settings`. */
  deliver: (settings?: MediaTrackSettings) => MediaStream;
  fail: (error: unknown) => void;
}

export interface FakeCamera {
  log: string[];
  captures: FakeCapture[];
  /** The answer of the next `enumerateDevices`; a function may throw or reject. */
  devices: MediaDeviceInfo[] | (() => Promise<MediaDeviceInfo[]>);
  remove: () => void;
}

export function device(kind: MediaDeviceKind, deviceId: string, label = ''): MediaDeviceInfo {
  return { kind, deviceId, label, groupId: '', toJSON: () => ({}) };
}

/** Installs the fake as `navigator.mediaDevices`; `remove()` takes it away again. */
export function installFakeCamera(): FakeCamera {
  let streams = 0;
  const camera: FakeCamera = {
    log: [],
    captures: [],
    devices: [],
    remove: () => {
      Reflect.deleteProperty(navigator, 'mediaDevices');
    },
  };
  const mediaDevices = {
    enumerateDevices: () => (typeof camera.devices === 'function' ? camera.devices() : Promise.resolve(camera.devices)),
    getUserMedia: (constraints: MediaStreamConstraints) => {
      const answer = deferred<MediaStream>();
      const name = `stream-${++streams}`;
      camera.log.push(`capture ${name}`);
      camera.captures.push({
        constraints,
        deliver: (settings = { width: 1920, height: 1080, frameRate: 30 }) => {
          const track = {
            kind: 'video',
            getSettings: () => settings,
            stop: () => camera.log.push(`stop ${name}`),
          };
          const stream = { id: name, getTracks: () => [track], getVideoTracks: () => [track] };
          answer.resolve(stream as unknown as MediaStream);
          return stream as unknown as MediaStream;
        },
        fail: answer.reject,
      });
      return answer.promise;
    },
  };
  Object.defineProperty(navigator, 'mediaDevices', { value: mediaDevices, configurable: true });
  return camera;
}

/** Answers the capture with a stream and lets the page take it. */
export async function deliverNow(capture: FakeCapture | undefined, settings?: MediaTrackSettings) {
  let stream: MediaStream | undefined;
  await act(() => {
    stream = capture?.deliver(settings);
    return Promise.resolve();
  });
  return stream;
}

/** Fails the capture and lets the page see it. */
export async function failNow(capture: FakeCapture | undefined, error: unknown) {
  await act(() => {
    capture?.fail(error);
    return Promise.resolve();
  });
}

/** Lets the answers the page is waiting for land. */
export function settle(): Promise<void> {
  return act(() => Promise.resolve());
}
