// The page's one voice session: the connection to the voice server's room of one channel, the state
// every subscriber receives a fresh copy of, and the playback chain of each remote audio track.
import type { Id } from '../core/records';
import { gainForPercent } from './gain';
import type * as MediaPublishing from './mediaPublishing';
import type { LivekitSdk, ParticipantLike, PublicationLike, RoomEventName, RoomLike, TrackLike } from './livekitSdk';
import { roomOptionsFor } from './roomOptions';
import {
  blankVoiceState,
  INITIAL_VOICE_SETTINGS,
  isScreenCompanion,
  SCREEN_SUFFIX,
  screenOwner,
  type VoiceChannelDescriptor,
  type VoiceParticipant,
  type VoiceSessionState,
  type VoiceSettings,
} from './voiceTypes';

const LOG = '[VoiceManager]';

/** The parts of the page's audio context the playback chain uses. */
export type AudioContextLike = Pick<
  AudioContext,
  'state' | 'resume' | 'createMediaStreamSource' | 'createGain' | 'destination'
>;

export interface GainLike {
  gain: { value: number };
  disconnect(): void;
}

export interface VoiceManagerDeps {
  loadSdk: () => Promise<LivekitSdk>;
  /** The voice server a room is joined on when the token answer names none. */
  voiceUrl: string;
  /** The page's audio context, or null where the page has none. */
  createAudioContext: () => AudioContextLike | null;
  /** A media stream holding only this track. */
  streamOf: (track: MediaStreamTrack) => MediaStream;
}

/** Camera and screen share, fetched with the first camera or screen action. */
function loadMediaPublishing(): Promise<typeof MediaPublishing> {
  return import('./mediaPublishing');
}

/** How often a running browser share logs its encoder and path. */
export const STREAM_STATS_INTERVAL_MS = 3000;

export type VoiceSubscriber = (state: VoiceSessionState) => void;

function removeElement(element: HTMLMediaElement | undefined): void {
  element?.remove();
}

function withEntry<V>(map: ReadonlyMap<Id, V>, key: Id, value: V): ReadonlyMap<Id, V> {
  return new Map(map).set(key, value);
}

function withoutEntry<V>(map: ReadonlyMap<Id, V>, key: Id): ReadonlyMap<Id, V> {
  if (!map.has(key)) return map;
  const next = new Map(map);
  next.delete(key);
  return next;
}

function toParticipant(participant: ParticipantLike, isLocal: boolean): VoiceParticipant {
  return {
    identity: participant.identity,
    name: participant.name ?? '',
    isSpeaking: participant.isSpeaking,
    isMicrophoneEnabled: participant.isMicrophoneEnabled,
    isCameraEnabled: participant.isCameraEnabled,
    isScreenShareEnabled: participant.isScreenShareEnabled,
    isLocal,
  };
}

export class VoiceManager implements MediaPublishing.PublishingSession {
  room: RoomLike | null = null;
  currentChannelId: Id | null = null;
  settings: VoiceSettings = { ...INITIAL_VOICE_SETTINGS };
  state: VoiceSessionState = blankVoiceState();
  cameraEnabled = false;
  /** Set while the desktop host captures and sends the user's screen. */
  _nativeScreenshareActive = false;
  /** The page's screen audio that a native share published beside the host's capture. */
  _nativeScreenAudio: MediaStreamTrack | null = null;
  /** Timer of the stream statistics loop of a browser share. */
  _statsInterval: ReturnType<typeof setInterval> | null = null;
  readonly subscribers = new Set<VoiceSubscriber>();
  readonly audioElements = new Map<Id, HTMLMediaElement>();
  readonly screenAudioElements = new Map<Id, HTMLMediaElement>();
  readonly gainNodes = new Map<Id, GainLike>();
  readonly screenGainNodes = new Map<Id, GainLike>();
  audioCtx: AudioContextLike | null = null;
  private sdk: LivekitSdk | null = null;

  constructor(private readonly deps: VoiceManagerDeps) {}

  subscribe(callback: VoiceSubscriber): () => void {
    this.subscribers.add(callback);
    return () => this.subscribers.delete(callback);
  }

  getState(): VoiceSessionState {
    return { ...this.state };
  }

  /** Joins the channel's room; `url` is the voice server the token answer named, if any. */
  async connect(
    channelId: Id,
    token: string,
    settings: VoiceSettings = {},
    channel: VoiceChannelDescriptor | null = null,
    url?: string,
  ): Promise<void> {
    console.log(LOG, 'connect', channelId);
    if (this.room && this.currentChannelId === channelId) {
      console.log(LOG, 'bereits verbunden mit', channelId, '- kein Reconnect');
      if (channel) this.state = { ...this.state, channel };
      this.rebuildParticipants();
      this.notify();
      return;
    }
    if (this.room) await this.disconnect();

    this.settings = { ...this.settings, ...settings };
    this.cameraEnabled = false;
    this.currentChannelId = channelId;
    this.state = { ...this.state, channel, muted: false, deafened: false };

    const sdk = await this.loadSdk();
    // Left or moved on while the kit was loading: this join is no longer wanted.
    if (this.currentChannelId !== channelId || this.room) return;
    const room = sdk.createRoom(roomOptionsFor(this.settings));
    this.room = room;
    this.registerRoomEvents(room, sdk);

    await room.connect(url || this.deps.voiceUrl, token);
    if (this.room !== room) {
      // Left while connecting: a join that lands after all is left again at once.
      await room.disconnect();
      return;
    }
    // Every session starts with the microphone live, unmuted and undeafened.
    // The chosen microphone is opened from the start; empty leaves the system default.
    const microphone = this.settings.audioDevice;
    let muted = false;
    try {
      await room.localParticipant.setMicrophoneEnabled(true, microphone ? { deviceId: microphone } : undefined);
    } catch (error) {
      // No microphone to open (none plugged in, or the system refused it): the user still hears the room and
      // joins muted; the microphone button tries again.
      console.warn(LOG, 'Mikrofon nicht verfügbar, stumm beigetreten:', error);
      muted = true;
    }
    if (this.room !== room) return;
    this.state = { ...this.state, connected: true, muted };
    this.rebuildParticipants();
    this.notify();
  }

  async disconnect(): Promise<void> {
    console.log(LOG, 'disconnect');
    this.currentChannelId = null;
    // The host's capture and the statistics loop end with the session.
    if (this.room && this.screenShareActive()) await this.setScreenShare(false).catch(() => undefined);
    const room = this.room;
    // Cleared before the wait, so the room's own events and a connect still in flight see it is over.
    this.room = null;
    if (room) await room.disconnect();
    await this.endShareWithoutRoom(room);
    this.removeAllAudioElements();
    this.cameraEnabled = false;
    this.state = blankVoiceState();
    this.notify();
  }

  async setMuted(muted: boolean): Promise<void> {
    const room = this.room;
    if (!room) return;
    await room.localParticipant.setMicrophoneEnabled(!muted);
    this.state = { ...this.state, muted };
    this.rebuildParticipants();
  }

  async setDeafened(deafened: boolean): Promise<void> {
    const room = this.room;
    if (!room) return;
    // At the source, ahead of the elements and gain nodes: microphone and screen audio alike.
    for (const participant of room.remoteParticipants.values()) {
      for (const publication of participant.audioTrackPublications.values()) {
        if (publication.track) publication.track.mediaStreamTrack.enabled = !deafened;
      }
    }
    await room.localParticipant.setMicrophoneEnabled(!deafened);
    this.state = { ...this.state, deafened };
    this.rebuildParticipants();
  }

  /** Switches the local camera on (restarting it when it is on already) or off. */
  async setCamera(on: boolean, overrides: VoiceSettings = {}): Promise<void> {
    const room = this.room;
    if (!room) return;
    const [media, sdk] = await Promise.all([loadMediaPublishing(), this.loadSdk()]);
    await media.setCamera(this, room, sdk, on, overrides);
  }

  /** Starts the user's screen share (natively inside the desktop host when it can) or stops it. */
  async setScreenShare(on: boolean, overrides: VoiceSettings = {}): Promise<void> {
    const room = this.room;
    if (!room) return;
    const [media, sdk] = await Promise.all([loadMediaPublishing(), this.loadSdk()]);
    await media.setScreenShare(this, room, sdk, on, overrides);
  }

  _startStreamStatsDebug(): void {
    this._stopStreamStatsDebug();
    this._statsInterval = setInterval(() => void this.streamStatsPass(), STREAM_STATS_INTERVAL_MS);
  }

  _stopStreamStatsDebug(): void {
    if (this._statsInterval !== null) clearInterval(this._statsInterval);
    this._statsInterval = null;
  }

  /** Sets (or with null removes) the user's own camera entry and tells the subscribers. */
  _setOwnCamera(track: TrackLike | null): void {
    this.setOwnEntry('videoStreams', track);
  }

  /** Sets (or with null removes) the user's own screen entry and tells the subscribers. */
  _setOwnScreen(track: TrackLike | null): void {
    this.setOwnEntry('screenStreams', track);
  }

  _rebuildParticipants(): void {
    this.rebuildParticipants();
  }

  updateSettings(partial: Partial<VoiceSettings>): void {
    console.log(LOG, 'updateSettings:', partial);
    const previousMicrophone = this.settings.audioDevice ?? '';
    this.settings = { ...this.settings, ...partial };
    const microphone = this.settings.audioDevice ?? '';
    if (this.room && this.state.connected && microphone !== previousMicrophone) void this.switchMicrophone(microphone);
  }

  /** Sends the chosen microphone from now on; empty is the system default. */
  private async switchMicrophone(deviceId: string): Promise<void> {
    const room = this.room;
    if (!room) return;
    try {
      await room.switchActiveDevice('audioinput', deviceId || 'default');
    } catch (error) {
      // The previous microphone stays live: a failed switch never leaves the call silent.
      console.warn(LOG, 'Mikrofon konnte nicht gewechselt werden:', error);
    }
  }

  setUserVolume(identity: Id, percent: number): void {
    const node = this.gainNodes.get(identity);
    if (node) node.gain.value = gainForPercent(percent);
  }

  setStreamVolume(identity: Id, percent: number): void {
    const node = this.screenGainNodes.get(identity);
    if (node) node.gain.value = gainForPercent(percent);
  }

  /** The shared audio context, created on first use and asked to resume whenever it is suspended. */
  _getAudioContext(): AudioContextLike | null {
    this.audioCtx ??= this.deps.createAudioContext();
    if (this.audioCtx?.state === 'suspended') {
      // A refused resume is asked again at the next chain.
      this.audioCtx.resume().catch(() => undefined);
    }
    return this.audioCtx;
  }

  /** Plays the track through a gain node; null when the chain cannot be built. */
  _createGainChain(track: TrackLike): GainLike | null {
    try {
      const context = this._getAudioContext();
      if (!context) throw new Error('Kein Audio-Kontext');
      const source = context.createMediaStreamSource(this.deps.streamOf(track.mediaStreamTrack));
      const gain = context.createGain();
      gain.gain.value = 1;
      source.connect(gain);
      gain.connect(context.destination);
      return gain;
    } catch (error) {
      console.warn(LOG, 'GainChain Fehler:', error);
      return null;
    }
  }

  private setOwnEntry(map: 'videoStreams' | 'screenStreams', track: TrackLike | null): void {
    const identity = this.room?.localParticipant.identity;
    if (identity === undefined) return;
    const current = this.state[map];
    this.setMaps({ [map]: track ? withEntry(current, identity, track) : withoutEntry(current, identity) });
    this.notify();
  }

  private screenShareActive(): boolean {
    return (
      this._nativeScreenshareActive ||
      this._statsInterval !== null ||
      Boolean(this.room?.localParticipant.isScreenShareEnabled)
    );
  }

  /** A room that ended (or was left) takes the user's share with it: the loop and the host's capture stop. */
  private async endShareWithoutRoom(room: RoomLike | null): Promise<void> {
    this._stopStreamStatsDebug();
    if (!this._nativeScreenshareActive) return;
    // Cleared at once, so that the next snapshot already shows no share.
    this._nativeScreenshareActive = false;
    const media = await loadMediaPublishing();
    await media.endNativeShare(this, room);
  }

  private async streamStatsPass(): Promise<void> {
    try {
      const [media, sdk] = await Promise.all([loadMediaPublishing(), this.loadSdk()]);
      await media.logStreamStats(this.room, sdk);
    } catch (error) {
      console.warn('[StreamDiag] Fehler:', error);
    }
  }

  private notify(): void {
    for (const subscriber of [...this.subscribers]) subscriber({ ...this.state });
  }

  private async loadSdk(): Promise<LivekitSdk> {
    this.sdk ??= await this.deps.loadSdk();
    return this.sdk;
  }

  private rebuildParticipants(): void {
    const room = this.room;
    if (!room) return;
    const everyone = [
      toParticipant(room.localParticipant, true),
      ...[...room.remoteParticipants.values()].map((participant) => toParticipant(participant, false)),
    ];
    const listed = everyone.filter((participant) => !isScreenCompanion(participant.identity));
    const screenCompanions = everyone.filter((participant) => isScreenCompanion(participant.identity));
    this.state = { ...this.state, participants: listed, screenCompanions };
    this.notify();
  }

  private setMaps(change: Partial<Pick<VoiceSessionState, 'videoStreams' | 'screenStreams' | 'screenAudioEnabled'>>) {
    this.state = { ...this.state, ...change };
  }

  private removeAllAudioElements(): void {
    for (const element of this.audioElements.values()) removeElement(element);
    for (const element of this.screenAudioElements.values()) removeElement(element);
    this.audioElements.clear();
    this.screenAudioElements.clear();
  }

  private forgetGain(map: Map<Id, GainLike>, identity: Id): void {
    try {
      map.get(identity)?.disconnect();
    } catch {
      // A node that cannot be disconnected any more is forgotten all the same.
    }
    map.delete(identity);
  }

  private playRemoteAudio(track: TrackLike, publication: PublicationLike, participant: ParticipantLike): void {
    const screen = publication.source === this.sdk?.TrackSource.ScreenShareAudio;
    const element = track.attach();
    element.autoplay = true;
    // Audible output comes from the gain path only.
    element.muted = true;
    document.body.appendChild(element);
    const gain = this._createGainChain(track);
    const elements = screen ? this.screenAudioElements : this.audioElements;
    const gains = screen ? this.screenGainNodes : this.gainNodes;
    const identity = participant.identity;
    // A new subscription of the same kind replaces the entry.
    if (elements.get(identity) !== element) removeElement(elements.get(identity));
    this.forgetGain(gains, identity);
    elements.set(identity, element);
    if (gain) gains.set(identity, gain);
    if (screen) {
      this.setMaps({ screenAudioEnabled: withEntry(this.state.screenAudioEnabled, identity, true) });
      this.rebuildParticipants();
    }
  }

  private registerRoomEvents(room: RoomLike, sdk: LivekitSdk): void {
    const { TrackSource: Source } = sdk;
    const on = <A extends unknown[]>(event: RoomEventName, handler: (...args: A) => void) => {
      // Events of a room the session has left change nothing.
      room.on(sdk.RoomEvent[event], (...args: never[]) => {
        if (this.room === room) handler(...(args as unknown as A));
      });
    };
    const ownIdentity = () => room.localParticipant.identity;

    on('ParticipantConnected', () => this.rebuildParticipants());

    on('ParticipantDisconnected', (participant: ParticipantLike) => {
      const identity = participant.identity;
      // A companion's video is kept under its sharer: it goes with the companion, and stays while the
      // companion stays even when the sharer's own participant leaves.
      const companionStays = room.remoteParticipants.has(`${identity}${SCREEN_SUFFIX}`);
      this.setMaps({
        videoStreams: withoutEntry(this.state.videoStreams, identity),
        screenStreams: companionStays
          ? this.state.screenStreams
          : withoutEntry(this.state.screenStreams, screenOwner(identity)),
        screenAudioEnabled: withoutEntry(this.state.screenAudioEnabled, identity),
      });
      removeElement(this.audioElements.get(identity));
      removeElement(this.screenAudioElements.get(identity));
      this.audioElements.delete(identity);
      this.screenAudioElements.delete(identity);
      this.forgetGain(this.gainNodes, identity);
      this.forgetGain(this.screenGainNodes, identity);
      this.rebuildParticipants();
    });

    on('TrackSubscribed', (track: TrackLike, publication: PublicationLike, participant: ParticipantLike) => {
      const identity = participant.identity;
      if (track.kind === 'audio') {
        // The system audio of the user's own native share is never played back to the user.
        if (identity === `${ownIdentity()}-screen`) return;
        this.playRemoteAudio(track, publication, participant);
        return;
      }
      if (track.kind !== 'video') return;
      if (publication.source === Source.ScreenShare || isScreenCompanion(identity)) {
        this.setMaps({ screenStreams: withEntry(this.state.screenStreams, screenOwner(identity), track) });
      } else {
        this.setMaps({ videoStreams: withEntry(this.state.videoStreams, identity, track) });
      }
      this.rebuildParticipants();
    });

    on('TrackUnsubscribed', (track: TrackLike, publication: PublicationLike, participant: ParticipantLike) => {
      const identity = participant.identity;
      if (publication.source === Source.ScreenShare || isScreenCompanion(identity)) {
        this.setMaps({ screenStreams: withoutEntry(this.state.screenStreams, screenOwner(identity)) });
      } else if (publication.source === Source.ScreenShareAudio) {
        removeElement(this.screenAudioElements.get(identity));
        this.screenAudioElements.delete(identity);
        this.setMaps({ screenAudioEnabled: withoutEntry(this.state.screenAudioEnabled, identity) });
      } else if (track.kind === 'video') {
        this.setMaps({ videoStreams: withoutEntry(this.state.videoStreams, identity) });
      }
      this.rebuildParticipants();
    });

    on('LocalTrackPublished', (publication: PublicationLike) => {
      console.log(LOG, 'LocalTrackPublished:', publication.source, publication.track?.kind);
      const track = publication.track;
      if (!track) return;
      if (publication.source === Source.Camera) {
        this.setMaps({ videoStreams: withEntry(this.state.videoStreams, ownIdentity(), track) });
        this.rebuildParticipants();
      } else if (publication.source === Source.ScreenShare) {
        this.setMaps({ screenStreams: withEntry(this.state.screenStreams, ownIdentity(), track) });
        this.rebuildParticipants();
      }
    });

    on('LocalTrackUnpublished', (publication: PublicationLike) => {
      console.log(LOG, 'LocalTrackUnpublished:', publication.source);
      if (publication.source === Source.Camera) {
        this.setMaps({ videoStreams: withoutEntry(this.state.videoStreams, ownIdentity()) });
        this.notify();
      } else if (publication.source === Source.ScreenShare) {
        this.setMaps({ screenStreams: withoutEntry(this.state.screenStreams, ownIdentity()) });
        this.notify();
      }
      this.rebuildParticipants();
    });

    on('ActiveSpeakersChanged', () => this.rebuildParticipants());

    on('TrackMuted', (publication: PublicationLike, participant: ParticipantLike) => {
      if (publication.source === Source.Camera) {
        this.setMaps({ videoStreams: withoutEntry(this.state.videoStreams, participant.identity) });
      }
      this.rebuildParticipants();
    });

    on('TrackUnmuted', (publication: PublicationLike, participant: ParticipantLike) => {
      if (publication.source === Source.Camera && publication.track) {
        this.setMaps({ videoStreams: withEntry(this.state.videoStreams, participant.identity, publication.track) });
      }
      this.rebuildParticipants();
    });

    on('Disconnected', () => {
      // The room ended on its own (server, network). `room` and `currentChannelId` stay, so opening the
      // same channel again shows this state rather than joining anew; leaving or another channel does.
      console.log(LOG, 'Disconnected');
      const sharing = this.endShareWithoutRoom(room);
      this.state = blankVoiceState();
      this.cameraEnabled = false;
      this.removeAllAudioElements();
      this.notify();
      void sharing;
    });
  }
}
