import { beforeEach, expect, it, vi } from 'vitest';
import { fakeLivekit, fakeTrack, publication, type FakeTrack } from './testing/fakeLivekit';
import { VoiceManager } from './VoiceManager';
import { installVoiceTestHooks } from './voiceTestHooks';

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
});

function page(flag: unknown) {
  return { __KESTRUN_TEST__: flag } as unknown as Window;
}

it('is absent unless a test marked the page', () => {
  const kit = fakeLivekit();
  const target = page(undefined);
  installVoiceTestHooks(target, new VoiceManager(kit.deps), kit.deps.loadSdk);
  expect('__kestrunVoice' in target).toBe(false);
});

it('reads the inbound audio of each remote microphone and cannot be replaced', async () => {
  const kit = fakeLivekit();
  const manager = new VoiceManager(kit.deps);
  const target = page(true);
  installVoiceTestHooks(target, manager, kit.deps.loadSdk);
  const hooks = target.__kestrunVoice;
  expect(await hooks?.inboundAudio()).toEqual([]);

  await manager.connect('v-1', 'tok', {}, { id: 'v-1', name: 'Lobby', server_id: 's-1', type: 'voice' });
  const room = kit.latest();
  const anna = room.join('u-anna');
  const microphone = anna.addAudio('Microphone');
  anna.addAudio('ScreenShareAudio');
  (microphone.track as FakeTrack).stats.push(
    { type: 'inbound-rtp', kind: 'audio', bytesReceived: 4800, packetsReceived: 30, audioLevel: 0.25 },
    { type: 'inbound-rtp', kind: 'video', bytesReceived: 99999 },
    { type: 'candidate-pair', bytesReceived: 77777 },
  );

  expect(await hooks?.inboundAudio()).toEqual([
    {
      identity: 'u-anna',
      bytesReceived: 4800,
      packetsReceived: 30,
      audioLevel: 0.25,
      totalAudioEnergy: 0,
      playing: true,
    },
  ]);
  expect(hooks?.channelId()).toBe('v-1');
  expect(hooks?.state().connected).toBe(true);
  expect(() => Object.assign(target, { __kestrunVoice: null })).toThrow(TypeError);
  expect(() => Object.assign(hooks ?? {}, { state: null })).toThrow(TypeError);
});

it('reads screen audio apart from microphones, and the inbound video of every remote camera and screen', async () => {
  const kit = fakeLivekit('u-me');
  const manager = new VoiceManager(kit.deps);
  const target = page(true);
  installVoiceTestHooks(target, manager, kit.deps.loadSdk);
  const hooks = target.__kestrunVoice;
  expect(await hooks?.inboundVideo()).toEqual([]);

  await manager.connect('v-1', 'tok', {}, { id: 'v-1', name: 'Lobby', server_id: 's-1', type: 'voice' });
  const room = kit.latest();
  const anna = room.join('u-anna');
  anna.addAudio('Microphone');
  const screenAudio = anna.addAudio('ScreenShareAudio');
  (screenAudio.track as FakeTrack).stats.push({ type: 'inbound-rtp', kind: 'audio', bytesReceived: 1200 });
  const camera = fakeTrack('video');
  const shared = fakeTrack('video');
  camera.stats.push({
    type: 'inbound-rtp',
    kind: 'video',
    bytesReceived: 5000,
    framesDecoded: 42,
    frameWidth: 640,
    frameHeight: 360,
  });
  shared.stats.push({ type: 'inbound-rtp', kind: 'audio', bytesReceived: 1 });
  room.emit('TrackSubscribed', camera, publication('Camera', camera), anna);
  room.emit('TrackSubscribed', shared, publication('ScreenShare', shared), anna);
  // The user's own camera is not inbound.
  await manager.setCamera(true);

  expect((await hooks?.inboundAudio('screen'))?.map((entry) => [entry.identity, entry.bytesReceived])).toEqual([
    ['u-anna', 1200],
  ]);
  expect(await hooks?.inboundVideo()).toEqual([
    { identity: 'u-anna', source: 'camera', bytesReceived: 5000, framesDecoded: 42, frameWidth: 640, frameHeight: 360 },
    { identity: 'u-anna', source: 'screen', bytesReceived: 0, framesDecoded: 0, frameWidth: 0, frameHeight: 0 },
  ]);
});

it('hands out the received audio track of one participant and source, to be listened to', async () => {
  const kit = fakeLivekit('u-me');
  const manager = new VoiceManager(kit.deps);
  const target = page(true);
  installVoiceTestHooks(target, manager, kit.deps.loadSdk);
  const hooks = target.__kestrunVoice;
  expect(await hooks?.inboundAudioTrack('u-anna')).toBeUndefined();

  await manager.connect('v-1', 'tok', {}, { id: 'v-1', name: 'Lobby', server_id: 's-1', type: 'voice' });
  const room = kit.latest();
  const anna = room.join('u-anna');
  const annasMicrophone = anna.addAudio('Microphone');
  const annasScreen = anna.addAudio('ScreenShareAudio');
  const bensMicrophone = room.join('u-ben').addAudio('Microphone');

  expect(await hooks?.inboundAudioTrack('u-anna')).toBe(annasMicrophone.track?.mediaStreamTrack);
  expect(await hooks?.inboundAudioTrack('u-anna', 'screen')).toBe(annasScreen.track?.mediaStreamTrack);
  expect(await hooks?.inboundAudioTrack('u-ben')).toBe(bensMicrophone.track?.mediaStreamTrack);
  expect(await hooks?.inboundAudioTrack('u-ben', 'screen')).toBeUndefined();
  expect(await hooks?.inboundAudioTrack('u-me')).toBeUndefined();
});
