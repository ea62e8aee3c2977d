import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, fakeLivekit, fakeTrack, FakeParticipant, publication, type FakeRoom } from './testing/fakeLivekit';
import { VoiceManager } from './VoiceManager';
import type { VoiceChannelDescriptor, VoiceSessionState } from './voiceTypes';

const lobby: VoiceChannelDescriptor = { id: 'v-1', name: 'Lobby', server_id: 's-1', type: 'voice' };
const stage: VoiceChannelDescriptor = { id: 'v-2', name: 'Bühne', server_id: 's-1', type: 'voice' };

function setUp() {
  const kit = fakeLivekit('u-me');
  const manager = new VoiceManager(kit.deps);
  const seen: VoiceSessionState[] = [];
  manager.subscribe((state) => seen.push(state));
  return { ...kit, manager, seen, last: () => seen[seen.length - 1] as VoiceSessionState };
}

async function connected(channel = lobby) {
  const world = setUp();
  await world.manager.connect(channel.id, 'tok', {}, channel);
  return { ...world, room: world.latest() };
}

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
});

afterEach(() => {
  document.body.innerHTML = '';
});

describe('connect', () => {
  it('joins the voice server with the token, enables the microphone and then reports connected', async () => {
    const { manager, log, last, latest } = await connected();
    expect(log).toEqual(['connect ws://voice.test:7880 tok', 'mic on']);
    expect(latest().options).toMatchObject({ adaptiveStream: false, dynacast: false });
    expect(last()).toMatchObject({ connected: true, channel: lobby, muted: false, deafened: false });
    expect(last().participants).toEqual([
      {
        identity: 'u-me',
        name: 'u-me',
        isSpeaking: false,
        isMicrophoneEnabled: true,
        isCameraEnabled: false,
        isScreenShareEnabled: false,
        isLocal: true,
      },
    ]);
    expect(manager.currentChannelId).toBe('v-1');
  });

  it('prefers the voice server that the token answer names', async () => {
    const { manager, log } = setUp();
    await manager.connect('v-1', 'tok', {}, lobby, 'wss://elsewhere.test');
    expect(log[0]).toBe('connect wss://elsewhere.test tok');
  });

  it('does not join again for the channel it is in, and only refreshes the descriptor', async () => {
    const { manager, rooms, last, log } = await connected();
    const info = vi.mocked(console.log);
    const renamed = { ...lobby, name: 'Lobby neu' };

    await manager.connect('v-1', 'tok-2', {}, renamed);

    expect(rooms).toHaveLength(1);
    expect(log.filter((line) => line.startsWith('connect'))).toHaveLength(1);
    expect(info).toHaveBeenCalledWith('[VoiceManager]', 'bereits verbunden mit', 'v-1', '- kein Reconnect');
    expect(last().channel).toEqual(renamed);
  });

  it('leaves the first room before joining another, and the new session starts unmuted and undeafened', async () => {
    const { manager, rooms, log, last } = await connected();
    await manager.setDeafened(true);
    await manager.setMuted(true);
    log.length = 0;

    await manager.connect('v-2', 'tok-2', {}, stage);

    expect(rooms).toHaveLength(2);
    expect(log).toEqual(['room disconnect', 'connect ws://voice.test:7880 tok-2', 'mic on']);
    expect(last()).toMatchObject({ connected: true, channel: stage, muted: false, deafened: false });
  });

  it('keeps the state connecting when the room refuses the join', async () => {
    const { manager, deps, sdk, seen } = setUp();
    deps.loadSdk = () =>
      Promise.resolve({
        ...sdk,
        createRoom: (options) => {
          const room = sdk.createRoom(options) as FakeRoom;
          room.connect = () => Promise.reject(new Error('refused'));
          return room;
        },
      });
    await expect(manager.connect('v-1', 'tok', {}, lobby)).rejects.toThrow('refused');
    expect(manager.getState()).toMatchObject({ connected: false, participants: [] });
    expect(seen.some((state) => state.connected)).toBe(false);
    // Leaving works as usual.
    await manager.disconnect();
    expect(manager.room).toBeNull();
  });

  it('joins muted to listen when no microphone can be opened', async () => {
    const { manager, deps, sdk, last } = setUp();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    deps.loadSdk = () =>
      Promise.resolve({
        ...sdk,
        createRoom: (options) => {
          const room = sdk.createRoom(options) as FakeRoom;
          room.localParticipant.failures.microphone = new Error('NotFoundError: Requested device not found');
          return room;
        },
      });
    await manager.connect('v-1', 'tok', {}, lobby);
    expect(last()).toMatchObject({ connected: true, muted: true, channel: lobby });
    expect(vi.mocked(console.warn)).toHaveBeenCalled();
  });

  it('a leave while the room is still joining ends that room once the join lands', async () => {
    const { manager, deps, sdk, rooms, log } = setUp();
    const gate = deferred();
    deps.loadSdk = () =>
      Promise.resolve({
        ...sdk,
        createRoom: (options) => {
          const room = sdk.createRoom(options) as FakeRoom;
          room.connectGate = gate.promise;
          return room;
        },
      });
    const joining = manager.connect('v-1', 'tok', {}, lobby);
    await vi.waitFor(() => expect(rooms).toHaveLength(1));

    await manager.disconnect();
    gate.resolve();
    await joining;

    expect(manager.room).toBeNull();
    expect(manager.getState().connected).toBe(false);
    // Left at once, and once more after the join landed, so no room stays joined; the microphone never opened.
    expect(log).toEqual(['connect ws://voice.test:7880 tok', 'room disconnect', 'room disconnect']);
    expect(rooms[0]?.localParticipant.isMicrophoneEnabled).toBe(false);
  });
});

describe('microphone choice', () => {
  it('opens the chosen microphone at the join, and the system default when none is chosen', async () => {
    const chosen = setUp();
    await chosen.manager.connect(lobby.id, 'tok', { audioDevice: 'mic-usb' }, lobby);
    expect(chosen.latest().localParticipant.micCaptures).toEqual([{ deviceId: 'mic-usb' }]);
    const plain = await connected();
    expect(plain.room.localParticipant.micCaptures).toEqual([undefined]);
  });

  it('switches the sent microphone when the choice changes during a call, and only then', async () => {
    const { manager, room, log } = await connected();
    log.length = 0;
    manager.updateSettings({ audioDevice: 'mic-headset', fps: 60 });
    await Promise.resolve();
    manager.updateSettings({ audioDevice: 'mic-headset', fps: 30 });
    manager.updateSettings({ audioDevice: '' });
    await Promise.resolve();
    expect(log).toEqual(['switch audioinput mic-headset', 'switch audioinput default']);
    expect(room.localParticipant.micCaptures).toHaveLength(1);
  });

  it('keeps the call going when the switch is refused, and a choice made before the join waits for it', async () => {
    const { manager, room, log } = await connected();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    room.switchFailure = new Error('NotReadableError');
    manager.updateSettings({ audioDevice: 'mic-broken' });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(manager.getState().connected).toBe(true);
    expect(vi.mocked(console.warn)).toHaveBeenCalled();
    const idle = setUp();
    idle.manager.updateSettings({ audioDevice: 'mic-later' });
    expect(idle.log).toEqual([]);
    expect(log.filter((line) => line.startsWith('switch'))).toEqual(['switch audioinput mic-broken']);
  });
});

describe('state snapshots', () => {
  it('hands every subscriber a fresh copy, which the manager never changes afterwards', async () => {
    const { manager, seen } = await connected();
    const other: VoiceSessionState[] = [];
    manager.subscribe((state) => other.push(state));

    await manager.setMuted(true);

    const mine = seen[seen.length - 1] as VoiceSessionState;
    const theirs = other[other.length - 1] as VoiceSessionState;
    expect(mine).not.toBe(theirs);
    expect(mine).toEqual(theirs);
    expect(mine).not.toBe(manager.state);
    expect(manager.getState()).not.toBe(manager.getState());
    const before = seen[seen.length - 2] as VoiceSessionState;
    expect(before.muted).toBe(false);
    mine.muted = false;
    expect(manager.state.muted).toBe(true);
  });

  it('replaces a track map on every change, so the earlier snapshot keeps the earlier map', async () => {
    const { room, seen, last } = await connected();
    const anna = room.join('u-anna', 'Anna');
    const beforeTrack = last();
    const camera = fakeTrack('video');

    room.emit('TrackSubscribed', camera, publication('Camera', camera), anna);

    const afterTrack = last();
    expect(afterTrack.videoStreams).not.toBe(beforeTrack.videoStreams);
    expect(beforeTrack.videoStreams.size).toBe(0);
    expect(afterTrack.videoStreams.get('u-anna')).toBe(camera);
    // Maps that did not change are handed on as they were.
    expect(afterTrack.screenStreams).toBe(beforeTrack.screenStreams);

    room.emit('TrackUnsubscribed', camera, publication('Camera', camera), anna);
    expect(last().videoStreams).not.toBe(afterTrack.videoStreams);
    expect(afterTrack.videoStreams.get('u-anna')).toBe(camera);
    expect(seen.length).toBeGreaterThan(3);
  });

  it('returns the removal function from subscribe', async () => {
    const { manager } = await connected();
    const calls: VoiceSessionState[] = [];
    const stop = manager.subscribe((state) => calls.push(state));
    stop();
    await manager.setMuted(true);
    expect(calls).toEqual([]);
  });
});

describe('participants and room events', () => {
  it('lists the user first, then the room in its order, and never a screen companion', async () => {
    const { room, last } = await connected();
    room.join('u-anna', 'Anna');
    room.join('u-me-screen');
    room.join('u-bert', 'Bert');
    expect(last().participants.map((entry) => [entry.identity, entry.isLocal])).toEqual([
      ['u-me', true],
      ['u-anna', false],
      ['u-bert', false],
    ]);
  });

  it('shows a screen companion’s video as the sharer’s screen stream', async () => {
    const { room, last } = await connected();
    const companion = room.join('u-anna-screen');
    const screen = fakeTrack('video');
    room.emit('TrackSubscribed', screen, publication('Camera', screen), companion);
    expect(last().screenStreams.get('u-anna')).toBe(screen);
    expect(last().videoStreams.size).toBe(0);
    room.emit('TrackUnsubscribed', screen, publication('Camera', screen), companion);
    expect(last().screenStreams.size).toBe(0);
  });

  it('lists screen companions apart, and their screen goes with the companion, not with the sharer', async () => {
    const { room, last } = await connected();
    const anna = room.join('u-anna', 'Anna');
    const companion = room.join('u-anna-screen');
    const screen = fakeTrack('video');
    room.emit('TrackSubscribed', screen, publication('ScreenShare', screen), companion);
    expect(last().screenCompanions.map((entry) => entry.identity)).toEqual(['u-anna-screen']);

    room.remoteParticipants.delete('u-anna');
    room.emit('ParticipantDisconnected', anna);
    expect(last().screenStreams.get('u-anna')).toBe(screen);

    room.remoteParticipants.delete('u-anna-screen');
    room.emit('ParticipantDisconnected', companion);
    expect(last().screenCompanions).toEqual([]);
    expect(last().screenStreams.size).toBe(0);
  });

  it('follows speaking through the active-speaker event', async () => {
    const { room, last } = await connected();
    const anna = room.join('u-anna', 'Anna');
    anna.isSpeaking = true;
    room.emit('ActiveSpeakersChanged', [anna]);
    expect(last().participants.find((entry) => entry.identity === 'u-anna')?.isSpeaking).toBe(true);
  });

  it('resets to the blank state when the room ends on its own, keeping the room for the same channel', async () => {
    const { manager, room, last } = await connected();
    const anna = room.join('u-anna');
    room.emit('TrackSubscribed', fakeTrack('audio'), publication('Microphone'), anna);
    room.emit('Disconnected');
    expect(last()).toMatchObject({ connected: false, participants: [], channel: null });
    expect(document.querySelectorAll('audio')).toHaveLength(0);
    expect(manager.room).toBe(room);
    expect(manager.currentChannelId).toBe('v-1');
  });

  it('ignores events of a room it has left', async () => {
    const { manager, room, seen } = await connected();
    await manager.disconnect();
    const count = seen.length;
    room.join('u-anna');
    expect(seen).toHaveLength(count);
  });
});

describe('mute and deafen', () => {
  it('mutes by switching the microphone off, with no room doing nothing', async () => {
    const { manager, log, last } = await connected();
    await manager.setMuted(true);
    expect(log.at(-1)).toBe('mic off');
    expect(last().muted).toBe(true);
    await manager.disconnect();
    log.length = 0;
    await manager.setMuted(false);
    await manager.setDeafened(true);
    expect(log).toEqual([]);
  });

  it('deafening silences every remote audio track at its source and takes the microphone off', async () => {
    const { manager, room, log, last } = await connected();
    const anna = room.join('u-anna');
    const voice = anna.addAudio('Microphone');
    const system = anna.addAudio('ScreenShareAudio');

    await manager.setDeafened(true);
    expect([voice.track?.mediaStreamTrack.enabled, system.track?.mediaStreamTrack.enabled]).toEqual([false, false]);
    expect(log.at(-1)).toBe('mic off');
    expect(last().deafened).toBe(true);

    await manager.setDeafened(false);
    expect([voice.track?.mediaStreamTrack.enabled, system.track?.mediaStreamTrack.enabled]).toEqual([true, true]);
    expect(log.at(-1)).toBe('mic on');
  });
});

describe('audio playback chain', () => {
  it('plays a member through a muted element and a gain node whose volume follows the slider', async () => {
    const { manager, room, audio } = await connected();
    const anna = room.join('u-anna');
    room.emit('TrackSubscribed', fakeTrack('audio'), publication('Microphone'), anna);

    const element = manager.audioElements.get('u-anna');
    expect(element?.isConnected).toBe(true);
    expect(element?.muted).toBe(true);
    expect(element?.autoplay).toBe(true);
    expect(audio.gains).toHaveLength(1);
    expect(audio.gains[0]?.gain.value).toBe(1);

    manager.setUserVolume('u-anna', 150);
    expect(audio.gains[0]?.gain.value).toBe(1.5);
    manager.setStreamVolume('u-anna', 20);
    expect(audio.gains[0]?.gain.value).toBe(1.5);
  });

  it('keeps screen audio in its own chain and marks it for the tile', async () => {
    const { manager, room, audio, last } = await connected();
    const anna = room.join('u-anna');
    room.emit('TrackSubscribed', fakeTrack('audio'), publication('Microphone'), anna);
    room.emit('TrackSubscribed', fakeTrack('audio'), publication('ScreenShareAudio'), anna);

    expect(last().screenAudioEnabled.get('u-anna')).toBe(true);
    manager.setStreamVolume('u-anna', 0);
    manager.setUserVolume('u-anna', 200);
    expect(audio.gains.map((gain) => gain.gain.value)).toEqual([2, 0]);

    room.emit('TrackUnsubscribed', fakeTrack('audio'), publication('ScreenShareAudio'), anna);
    expect(last().screenAudioEnabled.has('u-anna')).toBe(false);
    expect(manager.screenAudioElements.has('u-anna')).toBe(false);
    expect(manager.audioElements.get('u-anna')?.isConnected).toBe(true);
  });

  it('never plays the audio of the user’s own screen companion', async () => {
    const { manager, room, audio } = await connected();
    const companion = room.join('u-me-screen');
    room.emit('TrackSubscribed', fakeTrack('audio'), publication('ScreenShareAudio'), companion);
    expect(manager.screenAudioElements.size).toBe(0);
    expect(audio.gains).toHaveLength(0);
    expect(document.querySelectorAll('audio')).toHaveLength(0);
  });

  it('releases a member who leaves, and a rejoin starts again at unity gain', async () => {
    const { manager, room, audio } = await connected();
    const anna = room.join('u-anna');
    room.emit('TrackSubscribed', fakeTrack('audio'), publication('Microphone'), anna);
    manager.setUserVolume('u-anna', 40);
    const first = audio.gains[0];
    if (first) {
      first.disconnect = () => {
        throw new Error('already gone');
      };
    }

    room.remoteParticipants.delete('u-anna');
    room.emit('ParticipantDisconnected', anna);
    expect(manager.audioElements.size).toBe(0);
    expect(manager.gainNodes.size).toBe(0);
    expect(document.querySelectorAll('audio')).toHaveLength(0);

    const again = room.join('u-anna');
    room.emit('TrackSubscribed', fakeTrack('audio'), publication('Microphone'), again);
    expect(audio.gains[1]?.gain.value).toBe(1);
  });

  it('keeps the element but no gain node when the chain cannot be built', async () => {
    const world = setUp();
    world.deps.createAudioContext = () => null;
    const manager = new VoiceManager(world.deps);
    await manager.connect('v-1', 'tok', {}, lobby);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    world.latest().emit('TrackSubscribed', fakeTrack('audio'), publication('Microphone'), new FakeParticipant('u-a'));

    expect(warn).toHaveBeenCalledWith('[VoiceManager]', 'GainChain Fehler:', expect.any(Error));
    expect(manager.audioElements.has('u-a')).toBe(true);
    expect(manager.gainNodes.has('u-a')).toBe(false);
    manager.setUserVolume('u-a', 50);
  });

  it('asks a suspended audio context to resume when a chain is built', async () => {
    const { manager } = await connected();
    let resumed = 0;
    manager.audioCtx = {
      state: 'suspended',
      resume: () => {
        resumed++;
        return Promise.reject(new Error('no gesture yet'));
      },
    } as never;
    manager._getAudioContext();
    manager._getAudioContext();
    expect(resumed).toBe(2);
  });

  it('removes every element and resets the state when the user leaves', async () => {
    const { manager, room, last, log } = await connected();
    room.emit('TrackSubscribed', fakeTrack('audio'), publication('Microphone'), room.join('u-anna'));
    room.emit('TrackSubscribed', fakeTrack('audio'), publication('ScreenShareAudio'), room.join('u-bert'));
    expect(document.querySelectorAll('audio')).toHaveLength(2);

    await manager.disconnect();

    expect(log.at(-1)).toBe('room disconnect');
    expect(document.querySelectorAll('audio')).toHaveLength(0);
    expect(manager.audioElements.size + manager.screenAudioElements.size).toBe(0);
    expect(last()).toMatchObject({ connected: false, participants: [], channel: null, muted: false });
    expect(manager.room).toBeNull();
    expect(manager.currentChannelId).toBeNull();
  });
});

it('logs settings changes and merges them in', () => {
  const manager = new VoiceManager(fakeLivekit().deps);
  const info = vi.mocked(console.log);
  manager.updateSettings({ fps: 60 });
  expect(info).toHaveBeenCalledWith('[VoiceManager]', 'updateSettings:', { fps: 60 });
  expect(manager.settings).toMatchObject({ camWidth: 1280, camHeight: 720, camFps: 30, fps: 60 });
});
