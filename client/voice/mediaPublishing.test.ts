import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { HostBridge } from '../core/hostBridge';
import { sounds } from '../core/sounds';
import { fakeLivekit, fakeMediaTrack, SOURCE, type FakeMediaTrack, type FakeTrack } from './testing/fakeLivekit';
import { STREAM_STATS_INTERVAL_MS, VoiceManager } from './VoiceManager';
import type { VoiceSessionState, VoiceSettings } from './voiceTypes';

const lobby = { id: 'v-1', name: 'Lobby', server_id: 's-1', type: 'voice' as const };

async function connected(settings: VoiceSettings = {}) {
  const kit = fakeLivekit('u-me');
  const manager = new VoiceManager(kit.deps);
  const seen: VoiceSessionState[] = [];
  manager.subscribe((state) => seen.push(state));
  await manager.connect('v-1', 'tok', settings, lobby);
  const room = kit.latest();
  room.name = 'v-1';
  kit.log.length = 0;
  return { ...kit, manager, seen, room, local: room.localParticipant, last: () => seen[seen.length - 1]! };
}

const logged = () => vi.mocked(console.log).mock.calls;
const warned = () => vi.mocked(console.warn).mock.calls;

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  delete window.__HOST_BRIDGE__;
  delete window.__KESTRUN_API__;
});

describe('camera', () => {
  it('publishes the camera with VP9 at the settings’ size and shows a fresh entry for the new track', async () => {
    const { manager, local, seen, log, last } = await connected();
    const overrides = { camWidth: 1920, camHeight: 1080, camFps: 60, videoDevice: 'cam-2' };

    await manager.setCamera(true, overrides);

    expect(log).toEqual(['switch videoinput cam-2', 'camera on']);
    expect(local.calls[0]).toEqual({
      what: 'camera',
      enabled: true,
      capture: { resolution: { width: 1920, height: 1080, frameRate: 60 }, facingMode: 'user' },
      publish: {
        videoCodec: 'vp9',
        videoEncoding: { maxBitrate: 10_000_000, maxFramerate: 60, priority: 'high' },
        degradationPreference: 'maintain-resolution',
      },
    });
    const track = local.getTrackPublication(SOURCE.Camera)?.track;
    // Shown on publish, taken out, and put back for a fresh video element.
    const own = seen.map((state) => state.videoStreams.get('u-me'));
    const lastGap = own.lastIndexOf(undefined);
    expect(own.indexOf(track)).toBeLessThan(lastGap);
    expect(own.slice(lastGap + 1).every((entry) => entry === track)).toBe(true);
    expect(last().videoStreams.get('u-me')).toBe(track);
    expect(manager.cameraEnabled).toBe(true);
    expect(logged()).toContainEqual(['[VoiceManager]', 'Kamera aktivieren: 1920x1080@60fps']);
    expect(logged()).toContainEqual(['[VoiceManager]', 'Kamera erfolgreich aktiviert']);
    expect(last().participants[0]?.isCameraEnabled).toBe(true);
    // The overrides hold for this call only.
    expect(manager.settings.videoDevice).toBeUndefined();
  });

  it('falls back to 1280 × 720 at 30 fps without a chosen device', async () => {
    const { manager, local, log } = await connected({ camWidth: 0, camHeight: 0, camFps: 0 });
    await manager.setCamera(true);
    expect(log).toEqual(['camera on']);
    expect(local.calls[0]?.capture).toEqual({
      resolution: { width: 1280, height: 720, frameRate: 30 },
      facingMode: 'user',
    });
  });

  it('restarts a running camera after a 200 ms pause', async () => {
    const { manager, log } = await connected();
    await manager.setCamera(true);
    vi.useFakeTimers();
    log.length = 0;

    const restart = manager.setCamera(true, { camFps: 15 });
    await vi.advanceTimersByTimeAsync(199);
    expect(log).toEqual(['camera off']);
    await vi.advanceTimersByTimeAsync(1);
    expect(log).toEqual(['camera off', 'camera on']);
    await vi.advanceTimersByTimeAsync(50);
    await restart;

    expect(logged()).toContainEqual(['[VoiceManager]', 'Kamera war an — erst aus, dann neu an']);
    expect(logged()).toContainEqual(['[VoiceManager]', 'Kamera aktivieren: 1280x720@15fps']);
    expect(manager.cameraEnabled).toBe(true);
  });

  it('starts the camera all the same when the chosen device cannot be switched to', async () => {
    const { manager, room, log } = await connected();
    const failure = new Error('no such device');
    room.switchFailure = failure;
    await manager.setCamera(true, { videoDevice: 'gone' });
    expect(log).toEqual(['switch videoinput gone', 'camera on']);
    expect(warned()).toContainEqual(['[VoiceManager]', 'switchDevice error:', failure]);
    expect(manager.cameraEnabled).toBe(true);
  });

  it('logs a failed start and leaves the camera off', async () => {
    const { manager, local, last } = await connected();
    const failure = new Error('NotReadableError');
    local.failures.camera = failure;
    await manager.setCamera(true);
    expect(vi.mocked(console.error)).toHaveBeenCalledWith('[VoiceManager]', 'Kamera Fehler:', failure);
    expect(manager.cameraEnabled).toBe(false);
    expect(last().videoStreams.has('u-me')).toBe(false);
  });

  it('switches off: the own entry goes first, then the kit takes the camera off', async () => {
    const { manager, local, log, last } = await connected();
    await manager.setCamera(true);
    log.length = 0;
    const whenAsked: [boolean, boolean][] = [];
    const kitSwitch = local.setCameraEnabled.bind(local);
    local.setCameraEnabled = (enabled, ...rest) => {
      whenAsked.push([manager.getState().videoStreams.has('u-me'), manager.cameraEnabled]);
      return kitSwitch(enabled, ...rest);
    };

    await manager.setCamera(false);

    expect(whenAsked).toEqual([[false, false]]);
    expect(log).toEqual(['camera off']);
    expect(last().videoStreams.has('u-me')).toBe(false);
    expect(last().participants[0]?.isCameraEnabled).toBe(false);
  });

  it('logs a refused switch-off and still counts the camera as off', async () => {
    const { manager, local } = await connected();
    await manager.setCamera(true);
    const failure = new Error('busy');
    local.setCameraEnabled = () => Promise.reject(failure);
    await manager.setCamera(false);
    expect(vi.mocked(console.error)).toHaveBeenCalledWith('[VoiceManager]', 'setCamera off error:', failure);
    expect(manager.cameraEnabled).toBe(false);
  });

  it('does not show the camera again when it was switched off during the refresh pause', async () => {
    const { manager, last } = await connected();
    vi.useFakeTimers();
    const on = manager.setCamera(true);
    await vi.advanceTimersByTimeAsync(0);
    await manager.setCamera(false);
    await vi.advanceTimersByTimeAsync(50);
    await on;
    expect(last().videoStreams.has('u-me')).toBe(false);
  });

  it('does nothing without a room, and the camera ends with the session', async () => {
    const idle = new VoiceManager(fakeLivekit().deps);
    await idle.setCamera(true);
    expect(idle.cameraEnabled).toBe(false);

    const { manager, room } = await connected();
    await manager.setCamera(true);
    room.emit('Disconnected');
    expect(manager.cameraEnabled).toBe(false);
    expect(manager.getState().videoStreams.size).toBe(0);
  });
});

/** The desktop host's bridge, recording its commands. */
function installBridge(refuse: Partial<Record<string, Error>> = {}) {
  const commands: [string, Record<string, unknown> | undefined][] = [];
  const bridge: HostBridge = {
    invoke: <T>(command: string, args?: Record<string, unknown>) => {
      commands.push([command, args]);
      const failure = refuse[command];
      return (failure ? Promise.reject(failure) : Promise.resolve(null)) as Promise<T>;
    },
    listen: () => Promise.resolve(() => undefined),
    version: () => Promise.resolve('1.0.0'),
  };
  window.__HOST_BRIDGE__ = bridge;
  return commands;
}

/** The web view's picker, delivering a source with that device id and optional audio. */
function installPicker(deviceId: string, withAudio: boolean) {
  const video = fakeMediaTrack('video', { deviceId });
  const audio = withAudio ? [fakeMediaTrack('audio')] : [];
  const stream = { getVideoTracks: () => [video], getAudioTracks: () => audio } as unknown as MediaStream;
  const getDisplayMedia = vi.fn((_options?: DisplayMediaStreamOptions) => Promise.resolve(stream));
  vi.stubGlobal('navigator', { mediaDevices: { getDisplayMedia } });
  return { video, audio: audio[0], getDisplayMedia };
}

function installIngress(answer: unknown = { whipUrl: 'http://voice.test/w/abc', bearerToken: 'ingress-secret' }) {
  const requests: { url: string; init: RequestInit }[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn((url: string, init: RequestInit) => {
      requests.push({ url, init });
      return Promise.resolve({ status: 200, json: () => Promise.resolve(answer) });
    }),
  );
  return requests;
}

const screen1080 = { quality: { value: '1080p', width: 1920, height: 1080 }, fps: 60 };

describe('screen share in the browser', () => {
  it('publishes the screen with H.264 for motion, and its own tile shows it', async () => {
    const { manager, local, last } = await connected();
    await manager.setScreenShare(true, screen1080);
    expect(local.calls).toEqual([
      {
        what: 'screen',
        enabled: true,
        capture: { resolution: { width: 1920, height: 1080, frameRate: 60 }, contentHint: 'motion', audio: true },
        publish: {
          videoCodec: 'h264',
          screenShareEncoding: { maxBitrate: 10_000_000, maxFramerate: 60, priority: 'high' },
          degradationPreference: 'maintain-framerate',
        },
      },
    ]);
    expect(last().screenStreams.get('u-me')).toBe(local.getTrackPublication(SOURCE.ScreenShare)?.track);
    expect(last().participants[0]?.isScreenShareEnabled).toBe(true);
    expect(logged()).toContainEqual(['[VoiceManager]', 'Screenshare:', screen1080.quality, 60]);
    expect(manager._statsInterval).not.toBeNull();
  });

  it.each([
    ['480p at 15', { width: 854, height: 480, fps: 15 }, 1_000_000],
    ['720p at 30', { width: 1280, height: 720, fps: 30 }, 3_000_000],
    ['4K at 60', { width: 3840, height: 2160, fps: 60 }, 39_800_000],
  ])('caps a %s share at the preset’s own bitrate and rate, not the room’s default', async (_, preset, bitrate) => {
    const { manager, local } = await connected();
    await manager.setScreenShare(true, {
      quality: { value: 'x', width: preset.width, height: preset.height },
      fps: preset.fps,
    });
    expect(local.calls[0]?.publish).toMatchObject({
      screenShareEncoding: { maxBitrate: bitrate, maxFramerate: preset.fps },
    });
  });

  it('falls back to 1280 × 720 at 30 fps', async () => {
    const { manager, local } = await connected({ fps: 0 });
    await manager.setScreenShare(true);
    expect(local.calls[0]?.capture).toMatchObject({ resolution: { width: 1280, height: 720, frameRate: 30 } });
  });

  it('lets the caller see a refused share', async () => {
    const { manager, local, last } = await connected();
    local.failures.screen = Object.assign(new Error('Permission denied'), { name: 'NotAllowedError' });
    await expect(manager.setScreenShare(true)).rejects.toThrow('Permission denied');
    expect(last().screenStreams.size).toBe(0);
    expect(manager._statsInterval).toBeNull();
  });

  it('logs the encoder line every 3000 ms, and a failing pass does not end the loop', async () => {
    const { manager, local } = await connected();
    vi.useFakeTimers();
    await manager.setScreenShare(true);
    const track = local.getTrackPublication(SOURCE.ScreenShare)?.track as FakeTrack;
    track.stats.push({ type: 'outbound-rtp', kind: 'video', framesPerSecond: 30, frameWidth: 1280, frameHeight: 720 });
    const diagLines = () => logged().filter(([line]) => String(line).startsWith('[StreamDiag]'));

    await vi.advanceTimersByTimeAsync(STREAM_STATS_INTERVAL_MS - 1);
    expect(diagLines()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(diagLines()).toEqual([
      [
        '[StreamDiag] encoder=? limitiert=none fps=30 res=1280x720 bitrate=?kbps verlust=? nack=? rtt=?ms bandbreite=?kbps weg=?',
      ],
    ]);

    const failure = new Error('closed');
    track.getRTCStatsReport = () => Promise.reject(failure);
    await vi.advanceTimersByTimeAsync(STREAM_STATS_INTERVAL_MS);
    expect(warned()).toContainEqual(['[StreamDiag] Fehler:', failure]);
    track.getRTCStatsReport = () => Promise.resolve(new Map([['0', track.stats[0]]]) as never);
    await vi.advanceTimersByTimeAsync(STREAM_STATS_INTERVAL_MS);
    expect(diagLines()).toHaveLength(2);

    await manager.setScreenShare(false);
    await vi.advanceTimersByTimeAsync(3 * STREAM_STATS_INTERVAL_MS);
    expect(diagLines()).toHaveLength(2);
  });

  it('stops when the browser ends the capture, once, with the stop sound', async () => {
    const { manager, local, log, last } = await connected();
    const stopSound = vi.spyOn(sounds, 'streamStop').mockImplementation(() => undefined);
    await manager.setScreenShare(true);
    const track = local.getTrackPublication(SOURCE.ScreenShare)?.track as FakeTrack;
    log.length = 0;

    track.mediaStreamTrack.end();
    track.mediaStreamTrack.end();
    await vi.waitFor(() => expect(log).toEqual(['screen off']));

    expect(stopSound).toHaveBeenCalledTimes(1);
    expect(last().screenStreams.has('u-me')).toBe(false);
    expect(manager._statsInterval).toBeNull();
  });

  it('stops the share: entry first, then the kit unpublishes', async () => {
    const { manager, local, log, last } = await connected();
    await manager.setScreenShare(true);
    log.length = 0;
    const whenAsked: boolean[] = [];
    const kitSwitch = local.setScreenShareEnabled.bind(local);
    local.setScreenShareEnabled = (enabled, ...rest) => {
      whenAsked.push(manager.getState().screenStreams.has('u-me'));
      return kitSwitch(enabled, ...rest);
    };
    await manager.setScreenShare(false);
    expect(whenAsked).toEqual([false]);
    expect(log).toEqual(['screen off']);
    expect(last().participants[0]?.isScreenShareEnabled).toBe(false);
  });

  it('ends the statistics loop when the room ends on its own', async () => {
    const { manager, room } = await connected();
    await manager.setScreenShare(true);
    room.emit('Disconnected');
    expect(manager._statsInterval).toBeNull();
  });

  it('ends the share before leaving the room', async () => {
    const { manager, log } = await connected();
    await manager.setScreenShare(true);
    log.length = 0;
    await manager.disconnect();
    expect(log).toEqual(['screen off', 'room disconnect']);
    expect(manager._statsInterval).toBeNull();
  });
});

describe('screen share inside the desktop host', () => {
  it('captures the picked window natively through the ingress and publishes the picker’s audio', async () => {
    const { manager, local, log } = await connected();
    const commands = installBridge();
    const picker = installPicker('window:4242:0', true);
    const requests = installIngress();
    localStorage.setItem('kestrun_token', 'user-token');

    await manager.setScreenShare(true, screen1080);

    expect(picker.getDisplayMedia).toHaveBeenCalledWith({
      video: { width: 1920, height: 1080, frameRate: 60 },
      audio: true,
    });
    expect(picker.video.stopped).toBe(true);
    expect(requests).toHaveLength(1);
    expect(requests[0]?.url).toBe('http://localhost:3000/api/voice/screenshare-ingress');
    expect(requests[0]?.init).toEqual({
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: 'Bearer user-token' },
      body: JSON.stringify({ channelId: 'v-1' }),
    });
    expect(commands).toEqual([
      [
        'start_screenshare',
        {
          whipUrl: 'http://voice.test/w/abc',
          bearerToken: 'ingress-secret',
          captureType: 'window',
          hwnd: 4242,
          monitorIndex: 0,
          width: 1920,
          height: 1080,
          fps: 60,
          bitrateKbps: 10000,
        },
      ],
    ]);
    expect(log).toEqual(['publish audio screen_share_audio']);
    expect(local.pageTracks.map((entry) => entry.track)).toEqual([picker.audio]);
    expect(manager._nativeScreenshareActive).toBe(true);
    // No browser capture and no statistics loop: the host sends the screen.
    expect(local.calls).toEqual([]);
    expect(manager._statsInterval).toBeNull();
    expect(logged()).toContainEqual([
      '[VoiceManager]',
      'Nativer Screenshare via NVENC gestartet:',
      { type: 'window', hwnd: 4242 },
    ]);
    // The tokens never reach the console.
    expect(JSON.stringify(logged())).not.toMatch(/user-token|ingress-secret/);
  });

  it('asks the page-wide API address when one is set, and captures a picked screen by its index', async () => {
    const { manager, local, room } = await connected();
    room.name = ''; // a room that never got through names nothing; the session's channel does
    const commands = installBridge();
    installPicker('screen:1:0', false);
    const requests = installIngress();
    window.__KESTRUN_API__ = 'https://chat.example.test/api';

    await manager.setScreenShare(true);

    expect(requests[0]?.url).toBe('https://chat.example.test/api/voice/screenshare-ingress');
    expect(requests[0]?.init.body).toBe(JSON.stringify({ channelId: 'v-1' }));
    expect(commands[0]?.[1]).toMatchObject({ captureType: 'monitor', hwnd: null, monitorIndex: 1, width: 1280 });
    expect(local.pageTracks).toEqual([]);
  });

  it.each([
    ['no display capture at all', () => vi.stubGlobal('navigator', { mediaDevices: {} })],
    [
      'a web view that cannot capture',
      () =>
        vi.stubGlobal('navigator', {
          mediaDevices: {
            getDisplayMedia: () => Promise.reject(Object.assign(new Error('x'), { name: 'NotSupportedError' })),
          },
        }),
    ],
  ])('captures the first monitor without audio when the web view has %s', async (_, install) => {
    const { manager, local } = await connected();
    const commands = installBridge();
    install();
    installIngress();
    await manager.setScreenShare(true);
    expect(commands[0]?.[1]).toMatchObject({ captureType: 'monitor', hwnd: null, monitorIndex: 0 });
    expect(manager._nativeScreenshareActive).toBe(true);
    expect(local.calls).toEqual([]);
  });

  const cancel = Object.assign(new Error('cancelled'), { name: 'NotAllowedError' });
  // The last column: whether the picker had delivered audio by the time the native path failed.
  it.each<[string, () => void, boolean]>([
    [
      'the user cancels the picker',
      () => vi.stubGlobal('navigator', { mediaDevices: { getDisplayMedia: () => Promise.reject(cancel) } }),
      false,
    ],
    [
      'the ingress cannot be reached',
      () => vi.stubGlobal('fetch', () => Promise.reject(new TypeError('offline'))),
      true,
    ],
    ['the ingress answer has no WHIP address', () => installIngress({ error: 'Keine Berechtigung' }), true],
    ['the host cannot capture', () => installBridge({ start_screenshare: new Error('no encoder') }), true],
  ])('falls back to the browser when %s', async (_, breakIt, picked) => {
    const { manager, local, last } = await connected();
    installBridge();
    const picker = installPicker('screen:0:0', true);
    installIngress();
    breakIt();

    await manager.setScreenShare(true);

    expect(warned().some(([, text]) => text === 'Nativer Screenshare fehlgeschlagen, fallback auf Browser:')).toBe(
      true,
    );
    expect(local.calls.map((call) => [call.what, call.enabled])).toEqual([['screen', true]]);
    expect(last().screenStreams.has('u-me')).toBe(true);
    expect(manager._nativeScreenshareActive).toBe(false);
    expect(local.pageTracks).toEqual([]);
    // The picker's audio is not left capturing.
    expect((picker.audio as FakeMediaTrack).stopped).toBe(picked);
  });

  it('goes on without audio when the picker’s audio cannot be published', async () => {
    const { manager, local } = await connected();
    installBridge();
    const picker = installPicker('window:9:1', true);
    installIngress();
    const failure = new Error('publish refused');
    local.failures.publish = failure;

    await manager.setScreenShare(true);

    expect(warned()).toContainEqual([
      '[VoiceManager]',
      'Screen-Audio-Track konnte nicht veröffentlicht werden:',
      failure,
    ]);
    expect(manager._nativeScreenshareActive).toBe(true);
    expect(picker.audio?.stopped).toBe(true);
  });

  it('stops the host’s capture and unpublishes the screen audio', async () => {
    const { manager, local, log } = await connected();
    const commands = installBridge();
    const picker = installPicker('window:9:1', true);
    installIngress();
    await manager.setScreenShare(true);
    log.length = 0;

    await manager.setScreenShare(false);

    expect(commands.map(([command]) => command)).toEqual(['start_screenshare', 'stop_screenshare']);
    expect(log).toEqual(['unpublish audio stop']);
    expect(local.pageTracks).toEqual([]);
    expect(picker.audio?.stopped).toBe(true);
    expect(manager._nativeScreenshareActive).toBe(false);
    expect(local.calls).toEqual([]);
  });

  it('clears the share although the host refuses to stop', async () => {
    const { manager } = await connected();
    const failure = new Error('not running');
    const commands = installBridge({ stop_screenshare: failure });
    installPicker('screen:0:0', false);
    installIngress();
    await manager.setScreenShare(true);
    await manager.setScreenShare(false);
    expect(commands.map(([command]) => command)).toEqual(['start_screenshare', 'stop_screenshare']);
    expect(warned()).toContainEqual(['[VoiceManager]', 'stop_screenshare fehlgeschlagen:', failure]);
    expect(manager._nativeScreenshareActive).toBe(false);
  });

  it.each<[string, (manager: VoiceManager, room: ReturnType<typeof fakeLivekit>['rooms'][number]) => Promise<void>]>([
    ['the user leaves', (manager) => manager.disconnect()],
    [
      'the room ends on its own',
      async (_, room) => {
        room.emit('Disconnected');
        await new Promise((resolve) => setTimeout(resolve, 0));
      },
    ],
  ])('tells the host to stop capturing when %s', async (_, end) => {
    const { manager, room } = await connected();
    const commands = installBridge();
    const picker = installPicker('screen:0:0', true);
    installIngress();
    await manager.setScreenShare(true);

    await end(manager, room);

    await vi.waitFor(() =>
      expect(commands.map(([command]) => command)).toEqual(['start_screenshare', 'stop_screenshare']),
    );
    expect(manager._nativeScreenshareActive).toBe(false);
    expect(picker.audio?.stopped).toBe(true);
  });

  it('does nothing without a room', async () => {
    const manager = new VoiceManager(fakeLivekit().deps);
    const commands = installBridge();
    await manager.setScreenShare(true);
    expect(commands).toEqual([]);
  });
});
