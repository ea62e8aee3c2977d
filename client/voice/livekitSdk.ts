// The voice server's client kit, fetched on the first voice action so that it stays out of the initial
// script. The session sees the kit only through the small shapes below, which the kit's own classes
// satisfy; everything else in voice/ imports nothing of it at run time.
import type { RoomOptions, ScreenShareCaptureOptions, TrackPublishOptions, VideoCaptureOptions } from 'livekit-client';

export interface TrackLike {
  readonly kind: string;
  readonly sid?: string | undefined;
  readonly mediaStreamTrack: MediaStreamTrack;
  attach(element?: HTMLMediaElement): HTMLMediaElement;
  detach(element?: HTMLMediaElement): HTMLMediaElement | HTMLMediaElement[];
  getRTCStatsReport(): Promise<RTCStatsReport | undefined>;
}

export interface PublicationLike {
  readonly source: string;
  readonly track?: TrackLike | undefined;
}

export interface ParticipantLike {
  readonly identity: string;
  readonly name?: string | undefined;
  readonly isSpeaking: boolean;
  readonly isMicrophoneEnabled: boolean;
  readonly isCameraEnabled: boolean;
  readonly isScreenShareEnabled: boolean;
  readonly audioTrackPublications: ReadonlyMap<string, PublicationLike>;
}

export interface LocalParticipantLike extends ParticipantLike {
  setMicrophoneEnabled(enabled: boolean, capture?: { deviceId?: string }): Promise<unknown>;
  setCameraEnabled(enabled: boolean, capture?: VideoCaptureOptions, publish?: TrackPublishOptions): Promise<unknown>;
  setScreenShareEnabled(
    enabled: boolean,
    capture?: ScreenShareCaptureOptions,
    publish?: TrackPublishOptions,
  ): Promise<unknown>;
  /** Publishes a track of the page's own, such as the audio of a display capture. */
  publishTrack(track: MediaStreamTrack, options: TrackPublishOptions): Promise<unknown>;
  unpublishTrack(track: MediaStreamTrack, stopOnUnpublish?: boolean): Promise<unknown>;
  getTrackPublication(source: string): PublicationLike | undefined;
}

export interface RoomLike {
  readonly name: string;
  readonly localParticipant: LocalParticipantLike;
  readonly remoteParticipants: ReadonlyMap<string, ParticipantLike>;
  connect(url: string, token: string): Promise<void>;
  disconnect(): Promise<void>;
  switchActiveDevice(kind: MediaDeviceKind, deviceId: string): Promise<unknown>;
  on(event: string, handler: (...args: never[]) => void): unknown;
}

/** The room events the session handles, by the kit's names for them. */
export type RoomEventName =
  | 'ParticipantConnected'
  | 'ParticipantDisconnected'
  | 'TrackSubscribed'
  | 'TrackUnsubscribed'
  | 'LocalTrackPublished'
  | 'LocalTrackUnpublished'
  | 'ActiveSpeakersChanged'
  | 'TrackMuted'
  | 'TrackUnmuted'
  | 'Disconnected';

export type TrackSourceName = 'Microphone' | 'Camera' | 'ScreenShare' | 'ScreenShareAudio';

export interface LivekitSdk {
  createRoom(options: RoomOptions): RoomLike;
  /** The wire value of each event and track source. */
  RoomEvent: Readonly<Record<RoomEventName, string>>;
  TrackSource: Readonly<Record<TrackSourceName, string>>;
}

let loading: Promise<LivekitSdk> | null = null;

export function loadLivekit(): Promise<LivekitSdk> {
  loading ??= import('livekit-client').then(
    ({ Room, RoomEvent, Track }): LivekitSdk => ({
      createRoom: (options) => new Room(options) as unknown as RoomLike,
      RoomEvent,
      TrackSource: Track.Source,
    }),
    (error: unknown) => {
      // A failed fetch (network, a new deployment) is tried again on the next voice action.
      loading = null;
      throw error;
    },
  );
  return loading;
}
