// One participant of the call: the screen or camera (the camera in the corner when both are shown), or
// the avatar with its speaking ring; the name line; the volume sliders on other members' tiles.
import { useState, type MouseEvent } from 'react';
import type { Member, User } from '../core/records';
import { Avatar } from '../shell/Avatar';
import { DEFAULT_VOLUME_PERCENT, MAX_VOLUME_PERCENT } from './gain';
import { StreamStatsOverlay } from './StreamStatsOverlay';
import { VideoSurface } from './VideoSurface';
import { tileName } from './voiceLayout';
import type { MediaTrackLike, VoiceParticipant } from './voiceTypes';

export interface ParticipantTileProps {
  participant: VoiceParticipant;
  user: User | Member | null;
  cameraTrack: MediaTrackLike | null;
  screenTrack: MediaTrackLike | null;
  isOwn: boolean;
  fullscreen: boolean;
  onToggleFullscreen: () => void;
  /** Absent on the user's own tile. */
  onUserVolume?: ((percent: number) => void) | undefined;
  onStreamVolume?: ((percent: number) => void) | undefined;
  screenAudioEnabled: boolean;
}

const stop = (event: MouseEvent) => event.stopPropagation();

function VolumeSlider(props: { icon: string; title: string; onChange: (percent: number) => void }) {
  return (
    <label className="vr-volume" title={props.title} onClick={stop}>
      <span aria-hidden>{props.icon}</span>
      <input
        type="range"
        min={0}
        max={MAX_VOLUME_PERCENT}
        defaultValue={DEFAULT_VOLUME_PERCENT}
        aria-label={props.title}
        onChange={(event) => props.onChange(Number(event.currentTarget.value))}
      />
    </label>
  );
}

export function ParticipantTile(props: ParticipantTileProps) {
  const { participant, user, isOwn } = props;
  const name = tileName(participant, user);
  const muted = !participant.isMicrophoneEnabled;
  const ring = user?.active_speaking_ring_class;
  const { cameraTrack, screenTrack } = props;
  const shown = screenTrack ?? cameraTrack;
  const [statsOpen, setStatsOpen] = useState(false);
  return (
    <div
      className={`vr-tile${participant.isSpeaking ? ' speaking' : ''}${props.fullscreen ? ' fullscreen' : ''}`}
      data-testid="voice-tile"
      data-user-id={participant.identity}
      data-speaking={participant.isSpeaking}
      data-muted={muted}
    >
      {screenTrack ? (
        <VideoSurface track={screenTrack} isOwn={isOwn} fit="contain" testId="voice-screen-video" />
      ) : cameraTrack ? (
        <VideoSurface track={cameraTrack} isOwn={isOwn} fit="cover" testId="voice-camera-video" />
      ) : (
        <div className="vr-avatar-wrap">
          {participant.isSpeaking ? (
            <span className={`vr-speaking-ring${ring ? ` ${ring}` : ''}`} data-testid="voice-speaking-ring" />
          ) : null}
          <Avatar src={user?.avatar} name={name} size={72} />
        </div>
      )}
      {screenTrack && cameraTrack ? (
        <VideoSurface track={cameraTrack} isOwn={isOwn} fit="cover" className="vr-pip" testId="voice-camera-pip" />
      ) : null}
      {shown && statsOpen ? <StreamStatsOverlay track={shown} /> : null}
      <div className="vr-tile-overlay">
        <span className="vr-tile-name">
          {muted ? <span title="Stumm">🔇</span> : null}
          {screenTrack ? <span>🖥️</span> : null}
          {name}
          {isOwn ? ' (Du)' : ''}
        </span>
        {participant.isSpeaking ? (
          <span className="vr-sound-bars" aria-hidden>
            <i />
            <i />
            <i />
          </span>
        ) : null}
      </div>
      <button
        type="button"
        className="vr-fullscreen-button"
        onClick={(event) => {
          event.stopPropagation();
          props.onToggleFullscreen();
        }}
      >
        {props.fullscreen ? '✕' : '⛶'}
      </button>
      {shown ? (
        <button
          type="button"
          className={`vr-stats-button${statsOpen ? ' active' : ''}`}
          title="Stream-Statistik"
          aria-pressed={statsOpen}
          onClick={(event) => {
            event.stopPropagation();
            setStatsOpen(!statsOpen);
          }}
        >
          📊
        </button>
      ) : null}
      {!isOwn && props.onUserVolume ? (
        <div className="vr-volumes">
          <VolumeSlider icon="🎤" title="Mikrofon-Lautstärke" onChange={props.onUserVolume} />
          {screenTrack && props.screenAudioEnabled && props.onStreamVolume ? (
            <VolumeSlider icon="🖥️🔊" title="Stream-Lautstärke" onChange={props.onStreamVolume} />
          ) : null}
        </div>
      ) : null}
    </div>
  );
}
