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

/** A media track of the page: it can be stopped, ended by the browser, and says what it captures. */
export interface FakeMediaTrack extends MediaStreamTrack {
  enabled: boolean;
  stopped: boolean;
  settings: MediaTrackSettings;
  /** The browser ends the capture, as its own stop control does. */
  end(): void;
}

export function fakeMediaTrack(kind: 'audio' | 'video', settings: MediaTrackSettings = {}): FakeMediaTrack {
  const track = new EventTarget() as FakeMediaTrack;
  Object.defineProperty(track, 'readyState', { get: (): MediaStreamTrackState => (track.stopped ? 'ended' : 'live') });
  return Object.assign(track, {
    kind,
    enabled: true,
    stopped: false,
    settings,
    getSettings: () => track.settings,
    stop() {
      track.stopped = true;
    },
    end() {
      track.stopped = true;
      track.dispatchEvent(new Event('ended'));
    },
  });
}

export interface FakeTrack extends TrackLike {
  mediaStreamTrack: FakeMediaTrack;
  stats: Record<string, unknown>[];
  /** Elements the track is attached to right now. */
  attached: HTMLMediaElement[];
}

export function fakeTrack(kind: 'audio' | 'video', sid = `${kind}-${Math.random()}`): FakeTrack {
  const stats: Record<string, unknown>[] = [];
  const attached: HTMLMediaElement[] = [];
  return {
    kind,
    sid,
    mediaStreamTrack: fakeMediaTrack(kind),
    stats,
    attached,
    attach: (element?: HTMLMediaElement) => {
      const target = element ?? document.createElement(kind === 'audio' ? 'audio' : 'video');
      attached.push(target);
      return target;
    },
    detach: (element?: HTMLMediaElement) => {
      const gone = element ? [element] : [...attached];
      for (const entry of gone) attached.splice(attached.indexOf(entry), 1);
      return element ?? gone;
    },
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

/** What a test makes the kit refuse: the next camera or screen start, or publishing a page track. */
export interface FakeFailures {
  microphone?: Error;
  camera?: Error;
  screen?: Error;
  publish?: Error;
}

export class FakeLocalParticipant extends FakeParticipant implements LocalParticipantLike {
  /** Local publications by source, as the kit keeps them. */
  readonly publications = new Map<string, PublicationLike>();
  /** The options of every camera and screen call, in order. */
  readonly calls: { what: 'camera' | 'screen'; enabled: boolean; capture?: unknown; publish?: unknown }[] = [];
  /** Page tracks published with `publishTrack`, with their options. */
  readonly pageTracks: { track: MediaStreamTrack; options: unknown }[] = [];
  readonly failures: FakeFailures = {};

  constructor(
    identity: string,
    private readonly log: string[],
    private readonly room: FakeRoom,
  ) {
    super(identity, identity);
  }
  /** The capture options of every microphone call, in order. */
  readonly micCaptures: ({ deviceId?: string } | undefined)[] = [];

  setMicrophoneEnabled(enabled: boolean, capture?: { deviceId?: string }): Promise<void> {
    this.log.push(`mic ${enabled ? 'on' : 'off'}`);
    this.micCaptures.push(capture);
    if (enabled && this.failures.microphone) return Promise.reject(this.failures.microphone);
    this.isMicrophoneEnabled = enabled;
    return Promise.resolve();
  }

  private async toggle(what: 'camera' | 'screen', enabled: boolean, capture?: unknown, publish?: unknown) {
    this.log.push(`${what} ${enabled ? 'on' : 'off'}`);
    this.calls.push({ what, enabled, capture, publish });
    await Promise.resolve();
    const source = SOURCE[what === 'camera' ? 'Camera' : 'ScreenShare'];
    const flag = what === 'camera' ? 'isCameraEnabled' : 'isScreenShareEnabled';
    const current = this.publications.get(source);
    if (!enabled) {
      if (!current) return undefined;
      this.publications.delete(source);
      this[flag] = false;
      this.room.emit('LocalTrackUnpublished', current);
      return current;
    }
    const failure = this.failures[what];
    if (failure) {
      delete this.failures[what];
      throw failure;
    }
    if (current) return current;
    const entry = publication(what === 'camera' ? 'Camera' : 'ScreenShare', fakeTrack('video'));
    this.publications.set(source, entry);
    this[flag] = true;
    this.room.emit('LocalTrackPublished', entry);
    return entry;
  }

  setCameraEnabled(enabled: boolean, capture?: unknown, publish?: unknown) {
    return this.toggle('camera', enabled, capture, publish);
  }

  setScreenShareEnabled(enabled: boolean, capture?: unknown, publish?: unknown) {
    return this.toggle('screen', enabled, capture, publish);
  }

  async publishTrack(track: MediaStreamTrack, options: { source?: string }) {
    this.log.push(`publish ${track.kind} ${options.source ?? ''}`);
    await Promise.resolve();
    if (this.failures.publish) throw this.failures.publish;
    this.pageTracks.push({ track, options });
  }

  async unpublishTrack(track: MediaStreamTrack, stopOnUnpublish?: boolean) {
    this.log.push(`unpublish ${track.kind}${stopOnUnpublish ? ' stop' : ''}`);
    await Promise.resolve();
    const index = this.pageTracks.findIndex((entry) => entry.track === track);
    if (index >= 0) this.pageTracks.splice(index, 1);
    if (stopOnUnpublish) track.stop();
  }

  getTrackPublication(source: string): PublicationLike | undefined {
    return this.publications.get(source);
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
  /** When set, switching the camera fails with it. */
  switchFailure: Error | null = null;
  private readonly handlers = new Map<string, ((...args: never[]) => void)[]>();

  constructor(
    public readonly options: unknown,
    private readonly log: string[],
    localIdentity: string,
  ) {
    this.localParticipant = new FakeLocalParticipant(localIdentity, log, this);
  }

  async switchActiveDevice(kind: MediaDeviceKind, deviceId: string): Promise<boolean> {
    this.log.push(`switch ${kind} ${deviceId}`);
    await Promise.resolve();
    if (this.switchFailure) throw this.switchFailure;
    return true;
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
