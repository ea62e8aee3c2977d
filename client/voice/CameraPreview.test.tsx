import { render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { CameraPreview, previewOverlay, previewRequests } from './CameraPreview';
import { deferred, fakeMediaTrack } from './testing/fakeLivekit';

describe('previewRequests', () => {
  it('asks strictly first, then exactly, then loosely, then for the chosen camera alone', () => {
    expect(previewRequests({ deviceId: 'cam-2', width: 1920, height: 1080, fps: 60 })).toEqual([
      {
        video: {
          deviceId: { exact: 'cam-2' },
          width: { min: 1920, ideal: 1920 },
          height: { min: 1080, ideal: 1080 },
          frameRate: { ideal: 60 },
        },
        audio: false,
      },
      {
        video: {
          deviceId: { exact: 'cam-2' },
          width: { exact: 1920 },
          height: { exact: 1080 },
          frameRate: { exact: 60 },
        },
        audio: false,
      },
      {
        video: {
          deviceId: { exact: 'cam-2' },
          width: { ideal: 1920 },
          height: { ideal: 1080 },
          frameRate: { ideal: 60 },
        },
        audio: false,
      },
      { video: { deviceId: { exact: 'cam-2' } }, audio: false },
    ]);
  });

  it('takes any camera without a chosen one', () => {
    const requests = previewRequests({ deviceId: '', width: 640, height: 360, fps: 15 });
    expect(requests[0]?.video).not.toHaveProperty('deviceId');
    expect(requests[3]).toEqual({ video: true, audio: false });
  });
});

describe('previewOverlay', () => {
  const target = { width: 1920, fps: 30 };
  it.each([
    [{ width: 1920, height: 1080, frameRate: 30 }, '1920x1080 @ 30fps ✓'],
    [{ width: 1728, height: 972, frameRate: 27 }, '1728x972 @ 27fps ✓'],
    [{ width: 1280, height: 720, frameRate: 30 }, '1280x720 @ 30fps (Live limitiert durch aktiven Stream)'],
    [{ width: 1920, height: 1080, frameRate: 26.6 }, '1920x1080 @ 27fps (Live limitiert durch aktiven Stream)'],
    [{ width: 1920, height: 1080 }, '1920x1080 @ 0fps (Live limitiert durch aktiven Stream)'],
  ])('%j reads %s', (actual, text) => {
    expect(previewOverlay(actual, target)).toBe(text);
  });
});

function capture(settings: MediaTrackSettings) {
  const track = fakeMediaTrack('video', settings);
  return { track, stream: { getTracks: () => [track], getVideoTracks: () => [track] } as unknown as MediaStream };
}

const refusal = (name: string) => Object.assign(new Error(name), { name });

describe('CameraPreview', () => {
  it('tries the requests in turn and shows what the camera delivers', async () => {
    const { stream } = capture({ width: 1280, height: 720, frameRate: 30 });
    const getUserMedia = vi
      .fn<(request: MediaStreamConstraints) => Promise<MediaStream>>()
      .mockRejectedValueOnce(refusal('OverconstrainedError'))
      .mockRejectedValueOnce(refusal('OverconstrainedError'))
      .mockResolvedValueOnce(stream);
    render(<CameraPreview deviceId="cam-1" width={1920} height={1080} fps={30} mediaDevices={{ getUserMedia }} />);

    expect(await screen.findByText('1280x720 @ 30fps (Live limitiert durch aktiven Stream)')).toBeInTheDocument();
    expect(getUserMedia.mock.calls.map(([request]) => request)).toEqual(
      previewRequests({ deviceId: 'cam-1', width: 1920, height: 1080, fps: 30 }).slice(0, 3),
    );
    const video = screen.getByTestId('camera-preview').querySelector('video') as HTMLVideoElement;
    expect(video.srcObject).toBe(stream);
    expect(video.muted).toBe(true);
  });

  it('stops the capture when the values change and when it closes', async () => {
    const first = capture({ width: 1920, height: 1080, frameRate: 30 });
    const second = capture({ width: 640, height: 360, frameRate: 15 });
    const getUserMedia = vi.fn().mockResolvedValueOnce(first.stream).mockResolvedValueOnce(second.stream);
    const view = render(
      <CameraPreview deviceId="" width={1920} height={1080} fps={30} mediaDevices={{ getUserMedia }} />,
    );
    await screen.findByText('1920x1080 @ 30fps ✓');

    view.rerender(<CameraPreview deviceId="" width={640} height={360} fps={15} mediaDevices={{ getUserMedia }} />);
    expect(first.track.stopped).toBe(true);
    await screen.findByText('640x360 @ 15fps ✓');

    view.unmount();
    expect(second.track.stopped).toBe(true);
  });

  it('stops a capture that arrives after it was closed', async () => {
    const late = deferred<MediaStream>();
    const { track, stream } = capture({ width: 1920, height: 1080, frameRate: 30 });
    const getUserMedia = vi.fn(() => late.promise);
    const view = render(
      <CameraPreview deviceId="" width={1920} height={1080} fps={30} mediaDevices={{ getUserMedia }} />,
    );
    view.unmount();
    late.resolve(stream);
    await vi.waitFor(() => expect(track.stopped).toBe(true));
    expect(getUserMedia).toHaveBeenCalledTimes(1);
  });

  it('only logs when no request succeeds', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const busy = refusal('NotReadableError');
    const getUserMedia = vi.fn(() => Promise.reject(busy));
    render(<CameraPreview deviceId="" width={1280} height={720} fps={30} mediaDevices={{ getUserMedia }} />);
    await vi.waitFor(() => expect(warn).toHaveBeenCalledWith('Kamera-Vorschau Fehler:', busy));
    expect(getUserMedia).toHaveBeenCalledTimes(4);
    expect(screen.getByTestId('camera-preview')).not.toHaveTextContent('fps');
  });
});
