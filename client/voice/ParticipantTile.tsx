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
import './voice.css';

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
  /** Set on a native share's own tile: the name of the user whose screen it is. */
  screenOf?: string | undefined;
}

const stop = (event: MouseEvent) => event.stopPropagation();

function VolumeSlider(props: { icon: string; title: string; onChange: (percent: number) => void }) {
  const [percent, setPercent] = useState(DEFAULT_VOLUME_PERCENT);
  return (
    <label className="vr-volume" title={props.title} onClick={stop}>
      <span aria-hidden>{props.icon}</span>
      <input
        type="range"
        min={0}
        max={MAX_VOLUME_PERCENT}
        value={percent}
        aria-label={props.title}
        onChange={(event) => {
          const next = Number(event.currentTarget.value);
          setPercent(next);
          props.onChange(next);
        }}
      />
      <output className="vr-volume-value" aria-live="off">
        {percent} %
      </output>
    </label>
  );
}

// Drawn inline: the symbol fonts the interface ships have no glyph for "enter full window".
function FullscreenIcon() {
  return (
    <svg className="vr-fullscreen-icon" viewBox="0 0 16 16" width="16" height="16" aria-hidden focusable="false">
      <path
        d="M1.5 5.5v-4h4M10.5 1.5h4v4M14.5 10.5v4h-4M5.5 14.5h-4v-4"
        fill="none"
        stroke="currentColor"
        strokeWidth="1.6"
        strokeLinecap="round"
        strokeLinejoin="round"
      />
    </svg>
  );
}

export function ParticipantTile(props: ParticipantTileProps) {
  const { participant, user, isOwn } = props;
  const screenOf = props.screenOf;
  const name = screenOf === undefined ? tileName(participant, user) : `Bildschirm von ${screenOf}`;
  // A native share has no microphone of its own to be muted.
  const muted = screenOf === undefined && !participant.isMicrophoneEnabled;
  const ring = user?.active_speaking_ring_class;
  const { cameraTrack, screenTrack } = props;
  const shown = screenTrack ?? cameraTrack;
  const [statsOpen, setStatsOpen] = useState(false);
  return (
    <div
      className={`vr-tile${participant.isSpeaking ? ' speaking' : ''}${props.fullscreen ? ' fullscreen' : ''}${
        screenOf === undefined ? '' : ' vr-tile-screen'
      }`}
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
          {isOwn && screenOf === undefined ? ' (Du)' : ''}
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
        aria-label={props.fullscreen ? 'Vollbild beenden' : 'Vollbild'}
        title={props.fullscreen ? 'Vollbild beenden' : 'Vollbild'}
        onClick={(event) => {
          event.stopPropagation();
          props.onToggleFullscreen();
        }}
      >
        {props.fullscreen ? '✕' : <FullscreenIcon />}
      </button>
      {shown ? (
        <button
          type="button"
          className={`vr-stats-button${statsOpen ? ' active' : ''}`}
          title="Stream-Statistik"
          aria-label="Stream-Statistik"
          aria-pressed={statsOpen}
          onClick={(event) => {
            event.stopPropagation();
            setStatsOpen(!statsOpen);
          }}
        >
          📊
        </button>
      ) : null}
      {!isOwn && screenOf !== undefined && props.onStreamVolume ? (
        <div className="vr-volumes">
          <VolumeSlider icon="🖥️🔊" title="Stream-Lautstärke" onChange={props.onStreamVolume} />
        </div>
      ) : null}
      {!isOwn && screenOf === undefined && props.onUserVolume ? (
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
