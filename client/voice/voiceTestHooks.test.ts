import { beforeEach, expect, it, vi } from 'vitest';
import { fakeLivekit, type FakeTrack } from './testing/fakeLivekit';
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
