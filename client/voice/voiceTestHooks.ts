// A read-only look into the voice session for browser tests. It exists only on a page that a test
// marked by setting `window.__KESTRUN_TEST__` to a truthy value before the client loads:
//
//   window.__kestrunVoice.state()        the session snapshot, as subscribers receive it
//   window.__kestrunVoice.channelId()    the channel whose room the session is in, or null
//   window.__kestrunVoice.inboundAudio() resolves one entry per remote participant with a microphone
//                                        track: { identity, bytesReceived, packetsReceived, audioLevel,
//                                        totalAudioEnergy, playing }, read from the track receiver's
//                                        statistics ("inbound-rtp" of kind audio; numbers are 0 when not
//                                        reported); `playing` is false while the track is switched off
//                                        here, as deafening does.
//   window.__kestrunVoice.inboundAudio('screen')  the same for each remote screen-share audio track
//   window.__kestrunVoice.inboundAudioTrack(identity, source?)  resolves the received microphone (or screen)
//                                        track of that remote participant, or undefined: a test listens to it
//                                        to tell a sound from silence, which the statistics only tell while
//                                        the page has somewhere to play it
//   window.__kestrunVoice.inboundVideo() resolves one entry per remote camera and screen track shown in the
//                                        session: { identity, source ("camera" or "screen"), bytesReceived,
//                                        framesDecoded, frameWidth, frameHeight } ("inbound-rtp" of kind video)
//
// Nothing on it changes the session.
import type { LivekitSdk, TrackLike } from './livekitSdk';
import type { VoiceManager } from './VoiceManager';
import type { MediaTrackLike, VoiceSessionState } from './voiceTypes';

export interface InboundAudioStats {
  identity: string;
  bytesReceived: number;
  packetsReceived: number;
  audioLevel: number;
  totalAudioEnergy: number;
  playing: boolean;
}

export interface InboundVideoStats {
  identity: string;
  source: 'camera' | 'screen';
  bytesReceived: number;
  framesDecoded: number;
  frameWidth: number;
  frameHeight: number;
}

export interface VoiceTestHooks {
  state(): VoiceSessionState;
  channelId(): string | null;
  inboundAudio(source?: 'microphone' | 'screen'): Promise<InboundAudioStats[]>;
  inboundAudioTrack(identity: string, source?: 'microphone' | 'screen'): Promise<MediaStreamTrack | undefined>;
  inboundVideo(): Promise<InboundVideoStats[]>;
}

declare global {
  interface Window {
    __KESTRUN_TEST__?: unknown;
    readonly __kestrunVoice?: VoiceTestHooks;
  }
}

function numberOf(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

async function inboundOf(identity: string, track: TrackLike): Promise<InboundAudioStats> {
  const entry: InboundAudioStats = {
    identity,
    bytesReceived: 0,
    packetsReceived: 0,
    audioLevel: 0,
    totalAudioEnergy: 0,
    playing: track.mediaStreamTrack.enabled,
  };
  const report = await track.getRTCStatsReport().catch(() => undefined);
  report?.forEach((stat: Record<string, unknown>) => {
    if (stat.type !== 'inbound-rtp' || stat.kind !== 'audio') return;
    entry.bytesReceived += numberOf(stat.bytesReceived);
    entry.packetsReceived += numberOf(stat.packetsReceived);
    entry.audioLevel = Math.max(entry.audioLevel, numberOf(stat.audioLevel));
    entry.totalAudioEnergy += numberOf(stat.totalAudioEnergy);
  });
  return entry;
}

async function inboundVideoOf(
  identity: string,
  source: InboundVideoStats['source'],
  track: MediaTrackLike,
): Promise<InboundVideoStats> {
  const entry: InboundVideoStats = {
    identity,
    source,
    bytesReceived: 0,
    framesDecoded: 0,
    frameWidth: 0,
    frameHeight: 0,
  };
  const report = await track.getRTCStatsReport().catch(() => undefined);
  report?.forEach((stat: Record<string, unknown>) => {
    if (stat.type !== 'inbound-rtp' || stat.kind !== 'video') return;
    entry.bytesReceived += numberOf(stat.bytesReceived);
    entry.framesDecoded += numberOf(stat.framesDecoded);
    entry.frameWidth = Math.max(entry.frameWidth, numberOf(stat.frameWidth));
    entry.frameHeight = Math.max(entry.frameHeight, numberOf(stat.frameHeight));
  });
  return entry;
}

export function createVoiceTestHooks(manager: VoiceManager, loadSdk: () => Promise<LivekitSdk>): VoiceTestHooks {
  /** Each remote participant's received audio track of that source, with the participant's identity. */
  async function receivedAudio(source: 'microphone' | 'screen'): Promise<[string, TrackLike][]> {
    const room = manager.room;
    if (!room) return [];
    const sources = (await loadSdk()).TrackSource;
    const wanted = source === 'screen' ? sources.ScreenShareAudio : sources.Microphone;
    const found: [string, TrackLike][] = [];
    for (const participant of room.remoteParticipants.values()) {
      for (const publication of participant.audioTrackPublications.values()) {
        if (publication.track && publication.source === wanted) found.push([participant.identity, publication.track]);
      }
    }
    return found;
  }

  const hooks: VoiceTestHooks = {
    state: () => manager.getState(),
    channelId: () => manager.currentChannelId,
    async inboundAudio(source = 'microphone') {
      const reads = (await receivedAudio(source)).map(([identity, track]) => inboundOf(identity, track));
      return Promise.all(reads);
    },
    async inboundAudioTrack(identity, source = 'microphone') {
      const found = (await receivedAudio(source)).find(([owner]) => owner === identity);
      return found?.[1].mediaStreamTrack;
    },
    async inboundVideo() {
      const own = manager.room?.localParticipant.identity;
      const { videoStreams, screenStreams } = manager.getState();
      const reads: Promise<InboundVideoStats>[] = [];
      for (const [source, streams] of [
        ['camera', videoStreams],
        ['screen', screenStreams],
      ] as const) {
        for (const [identity, track] of streams) {
          if (identity !== own) reads.push(inboundVideoOf(identity, source, track));
        }
      }
      return Promise.all(reads);
    },
  };
  return Object.freeze(hooks);
}

/** Puts the hooks on the page when a test asked for them; otherwise does nothing. */
export function installVoiceTestHooks(target: Window, manager: VoiceManager, loadSdk: () => Promise<LivekitSdk>): void {
  if (!target.__KESTRUN_TEST__) return;
  Object.defineProperty(target, '__kestrunVoice', {
    value: createVoiceTestHooks(manager, loadSdk),
    writable: false,
    configurable: false,
    enumerable: false,
  });
}
