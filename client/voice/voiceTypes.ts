// The voice session's records: what subscribers receive, one entry per listed participant, and the
// media settings a session is started with.
import type { Channel, Id } from '../core/records';
import type { QualityPreset } from './qualityPresets';

/** The voice channel a session belongs to, as the caller passed it at connect. */
export type VoiceChannelDescriptor = Pick<Channel, 'id' | 'name' | 'server_id' | 'type'>;

export interface VoiceParticipant {
  /** The user's id. */
  identity: Id;
  /** The display name carried in the participant's access token. */
  name: string;
  isSpeaking: boolean;
  isMicrophoneEnabled: boolean;
  isCameraEnabled: boolean;
  isScreenShareEnabled: boolean;
  isLocal: boolean;
}

export interface VoiceSessionState {
  /** True only once the room is connected and the microphone has been enabled. */
  connected: boolean;
  /** The local participant first, then the remote ones in the room's order. */
  participants: VoiceParticipant[];
  /** The native screen shares in the room: their "<identity>-screen" companions, in the room's order. */
  screenCompanions: VoiceParticipant[];
  /** Camera track per identity whose camera is live, the local one included. */
  videoStreams: ReadonlyMap<Id, MediaTrackLike>;
  /** Screen-share video per sharing user, under the sharer's own identity. */
  screenStreams: ReadonlyMap<Id, MediaTrackLike>;
  /** Present for each remote participant whose screen-share audio is subscribed. */
  screenAudioEnabled: ReadonlyMap<Id, true>;
  channel: VoiceChannelDescriptor | null;
  muted: boolean;
  deafened: boolean;
}

/** A video track of the room, as the views use it: attached to their own elements, and asked for its statistics. */
export interface MediaTrackLike {
  readonly sid?: string | undefined;
  readonly kind: string;
  attach(element: HTMLMediaElement): HTMLMediaElement;
  detach(element: HTMLMediaElement): unknown;
  getRTCStatsReport(): Promise<RTCStatsReport | undefined>;
}

export interface VoiceSettings {
  camWidth?: number;
  camHeight?: number;
  camFps?: number;
  /** The chosen screen preset. */
  quality?: Pick<QualityPreset, 'value' | 'width' | 'height'> & Partial<QualityPreset>;
  /** Screen frame rate. */
  fps?: number;
  camQuality?: string;
  /** Camera device id; empty for the system default. */
  videoDevice?: string;
  /** Microphone device id; empty for the system default. */
  audioDevice?: string;
}

export const INITIAL_VOICE_SETTINGS: VoiceSettings = { camWidth: 1280, camHeight: 720, camFps: 30, fps: 30 };

export function blankVoiceState(): VoiceSessionState {
  return {
    connected: false,
    participants: [],
    screenCompanions: [],
    videoStreams: new Map(),
    screenStreams: new Map(),
    screenAudioEnabled: new Map(),
    channel: null,
    muted: false,
    deafened: false,
  };
}

/** The companion participant a native screen share enters the room as: "<identity>-screen". */
export const SCREEN_SUFFIX = '-screen';

export function isScreenCompanion(identity: string): boolean {
  return identity.endsWith(SCREEN_SUFFIX);
}

/** The user a participant's screen belongs to: the companion's sharer, or the participant itself. */
export function screenOwner(identity: string): string {
  return isScreenCompanion(identity) ? identity.slice(0, -SCREEN_SUFFIX.length) : identity;
}
