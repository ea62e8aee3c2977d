import { describe, expect, it } from 'vitest';
import { captureTargetFromDeviceId, pickNativeSource } from './screenCapture';
import { fakeMediaTrack } from './testing/fakeLivekit';

describe('captureTargetFromDeviceId', () => {
  it.each([
    ['window:4242:0', { type: 'window', hwnd: 4242 }],
    ['window:abc:0', { type: 'window', hwnd: null }],
    ['window:', { type: 'window', hwnd: null }],
    ['screen:2:0', { type: 'monitor', index: 2 }],
    ['monitor:1', { type: 'monitor', index: 1 }],
    ['screen:xyz:0', { type: 'monitor', index: 0 }],
    ['screen:-3:0', { type: 'monitor', index: 0 }],
    ['web-contents-media-stream://5:7', { type: 'monitor', index: 0 }],
    ['', { type: 'monitor', index: 0 }],
    ['Window:5:0', { type: 'monitor', index: 0 }],
  ])('%j captures %j', (deviceId, target) => {
    expect(captureTargetFromDeviceId(deviceId)).toEqual(target);
  });
});

function displayStream(deviceId: string | undefined, audio = 1) {
  const video = fakeMediaTrack('video', deviceId === undefined ? {} : { deviceId });
  const audioTracks = Array.from({ length: audio }, () => fakeMediaTrack('audio'));
  const stream = { getVideoTracks: () => [video], getAudioTracks: () => audioTracks } as unknown as MediaStream;
  return { stream, video, audioTracks };
}

const refusal = (name: string) => Object.assign(new Error(name), { name });

describe('pickNativeSource', () => {
  const constraints = { video: { width: 1920, height: 1080, frameRate: 30 }, audio: true };

  it('reads the picked source, keeps its audio and stops its video at once', async () => {
    const { stream, video, audioTracks } = displayStream('window:77:0');
    const asked: unknown[] = [];
    const picked = await pickNativeSource(
      {
        getDisplayMedia: (options) => {
          asked.push(options);
          return Promise.resolve(stream);
        },
      },
      constraints,
    );
    expect(asked).toEqual([constraints]);
    expect(picked).toEqual({ deviceId: 'window:77:0', audio: audioTracks });
    expect(video.stopped).toBe(true);
    expect(audioTracks[0]?.stopped).toBe(false);
  });

  it('names no source when the picked video carries no device id', async () => {
    const { stream } = displayStream(undefined, 0);
    expect(await pickNativeSource({ getDisplayMedia: () => Promise.resolve(stream) }, constraints)).toEqual({
      deviceId: '',
      audio: [],
    });
  });

  it.each([
    ['no media devices', undefined],
    ['no display capture', {} as Pick<MediaDevices, 'getDisplayMedia'>],
  ])('captures the first monitor without audio when the web view has %s', async (_, devices) => {
    expect(await pickNativeSource(devices, constraints)).toEqual({ deviceId: '', audio: [] });
  });

  it.each(['NotSupportedError', 'TypeError', 'InvalidStateError', 'OverconstrainedError', 'NotFoundError'])(
    'treats %s as a web view that cannot capture',
    async (name) => {
      const devices = { getDisplayMedia: () => Promise.reject(refusal(name)) };
      expect(await pickNativeSource(devices, constraints)).toEqual({ deviceId: '', audio: [] });
    },
  );

  it('passes a real TypeError on as a web view that cannot capture', async () => {
    const devices = { getDisplayMedia: () => Promise.reject(new TypeError('getDisplayMedia is not implemented')) };
    expect(await pickNativeSource(devices, constraints)).toEqual({ deviceId: '', audio: [] });
  });

  it.each(['NotAllowedError', 'AbortError', 'NotReadableError'])('rejects with %s', async (name) => {
    const devices = { getDisplayMedia: () => Promise.reject(refusal(name)) };
    await expect(pickNativeSource(devices, constraints)).rejects.toMatchObject({ name });
  });
});
