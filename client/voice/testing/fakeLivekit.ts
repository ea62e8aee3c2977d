// A small stand-in for the voice server's kit: rooms that record what the session asks of them and
// raise the room events a test tells them to. Nothing leaves the process.
import type {
  LivekitSdk,
  LocalParticipantLike,
  ParticipantLike,
  PublicationLike,
  RoomEventName,
  RoomLike,
  TrackLike,
  TrackSourceName,
} from '../livekitSdk';
import type { AudioContextLike, GainLike, VoiceManagerDeps } from '../VoiceManager';

export const EVENT: Record<RoomEventName, string> = {
  ParticipantConnected: 'participantConnected',
  ParticipantDisconnected: 'participantDisconnected',
  TrackSubscribed: 'trackSubscribed',
  TrackUnsubscribed: 'trackUnsubscribed',
  LocalTrackPublished: 'localTrackPublished',
  LocalTrackUnpublished: 'localTrackUnpublished',
  ActiveSpeakersChanged: 'activeSpeakersChanged',
  TrackMuted: 'trackMuted',
  TrackUnmuted: 'trackUnmuted',
  Disconnected: 'disconnected',
};

export const SOURCE: Record<TrackSourceName, string> = {
  Microphone: 'microphone',
  Camera: 'camera',
  ScreenShare: 'screen_share',
  ScreenShareAudio: 'screen_share_audio',
};

export interface FakeTrack extends TrackLike {
  mediaStreamTrack: MediaStreamTrack & { enabled: boolean };
  stats: Record<string, unknown>[];
}

export function fakeTrack(kind: 'audio' | 'video', sid = `${kind}-${Math.random()}`): FakeTrack {
  const stats: Record<string, unknown>[] = [];
  return {
    kind,
    sid,
    mediaStreamTrack: { enabled: true, kind } as MediaStreamTrack & { enabled: boolean },
    stats,
    attach: () => document.createElement(kind === 'audio' ? 'audio' : 'video'),
    detach: () => [],
    getRTCStatsReport: () => Promise.resolve(new Map(stats.map((stat, index) => [String(index), stat])) as never),
  };
}

export function publication(source: TrackSourceName, track?: TrackLike): PublicationLike {
  return { source: SOURCE[source], track };
}

export class FakeParticipant implements ParticipantLike {
  isSpeaking = false;
  isMicrophoneEnabled = false;
  isCameraEnabled = false;
  isScreenShareEnabled = false;
  audioTrackPublications = new Map<string, PublicationLike>();
  constructor(
    public identity: string,
    public name?: string,
  ) {}

  addAudio(source: 'Microphone' | 'ScreenShareAudio', track = fakeTrack('audio')): PublicationLike {
    const entry = publication(source, track);
    this.audioTrackPublications.set(`${source}-${this.audioTrackPublications.size}`, entry);
    return entry;
  }
}

export class FakeLocalParticipant extends FakeParticipant implements LocalParticipantLike {
  constructor(
    identity: string,
    private readonly log: string[],
  ) {
    super(identity, identity);
  }
  setMicrophoneEnabled(enabled: boolean): Promise<void> {
    this.log.push(`mic ${enabled ? 'on' : 'off'}`);
    this.isMicrophoneEnabled = enabled;
    return Promise.resolve();
  }
}

/** A promise with its resolve and reject, for steps a test lets finish later. */
export function deferred<T = void>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

export class FakeRoom implements RoomLike {
  name = '';
  localParticipant: FakeLocalParticipant;
  remoteParticipants = new Map<string, FakeParticipant>();
  connectedTo: { url: string; token: string } | null = null;
  /** When set, `connect` waits for it. */
  connectGate: Promise<void> | null = null;
  private readonly handlers = new Map<string, ((...args: never[]) => void)[]>();

  constructor(
    public readonly options: unknown,
    private readonly log: string[],
    localIdentity: string,
  ) {
    this.localParticipant = new FakeLocalParticipant(localIdentity, log);
  }

  async connect(url: string, token: string): Promise<void> {
    this.log.push(`connect ${url} ${token}`);
    if (this.connectGate) await this.connectGate;
    this.connectedTo = { url, token };
  }

  disconnect(): Promise<void> {
    this.log.push('room disconnect');
    // The kit raises its own event when the room is left.
    this.emit('Disconnected');
    return Promise.resolve();
  }

  on(event: string, handler: (...args: never[]) => void): this {
    this.handlers.set(event, [...(this.handlers.get(event) ?? []), handler]);
    return this;
  }

  emit(event: RoomEventName, ...args: unknown[]): void {
    for (const handler of this.handlers.get(EVENT[event]) ?? []) handler(...(args as never[]));
  }

  join(identity: string, name?: string): FakeParticipant {
    const participant = new FakeParticipant(identity, name);
    this.remoteParticipants.set(identity, participant);
    this.emit('ParticipantConnected', participant);
    return participant;
  }
}

export interface FakeGain extends GainLike {
  disconnected: boolean;
}

/** Audio context stand-in: records the gain nodes it made. */
export function fakeAudioContext(state: AudioContextState = 'running') {
  const gains: FakeGain[] = [];
  let resumes = 0;
  const context = {
    state,
    destination: {},
    resume: () => {
      resumes++;
      return Promise.resolve();
    },
    createMediaStreamSource: () => ({ connect: () => undefined }),
    createGain: () => {
      const gain: FakeGain = {
        gain: { value: 0 },
        disconnected: false,
        connect: () => undefined,
        disconnect() {
          gain.disconnected = true;
        },
      } as FakeGain;
      gains.push(gain);
      return gain;
    },
  };
  return { context: context as unknown as AudioContextLike, gains, resumes: () => resumes };
}

/** A kit whose rooms are recorded in `rooms`, and manager dependencies around it. */
export function fakeLivekit(localIdentity = 'u-me') {
  const log: string[] = [];
  const rooms: FakeRoom[] = [];
  const sdk: LivekitSdk = {
    createRoom(options) {
      const room = new FakeRoom(options, log, localIdentity);
      rooms.push(room);
      return room;
    },
    RoomEvent: EVENT,
    TrackSource: SOURCE,
  };
  const audio = fakeAudioContext();
  const deps: VoiceManagerDeps = {
    loadSdk: () => Promise.resolve(sdk),
    voiceUrl: 'ws://voice.test:7880',
    createAudioContext: () => audio.context,
    streamOf: () => ({}) as MediaStream,
  };
  return { sdk, deps, rooms, log, audio, latest: () => rooms[rooms.length - 1] as FakeRoom };
}
