// The voice view that fills the chat area while a voice channel is open: header, participant grid and
// control bar. It starts the session for its channel and renders from the session's snapshots.
import { useCallback, useEffect, useState } from 'react';
import type { Channel, Member, User } from '../core/records';
import { useSessionStore } from '../core/sessionStore';
import { sounds } from '../core/sounds';
import { listDevices, NO_DEVICES, type DeviceLists } from './mediaDevices';
import { ParticipantTile } from './ParticipantTile';
import { StreamSettingsModal } from './StreamSettingsModal';
import { usePushToTalk } from './usePushToTalk';
import { loadVideoSettings, voiceSettingsFromStored } from './videoSettings';
import { toggleDeafen, toggleMute } from './voiceControls';
import type { VoiceHandle } from './voiceHandle';
import { gridClass, tileUser } from './voiceLayout';
import { useVoiceSession } from './voiceStore';
import { screenOwner, type VoiceSettings } from './voiceTypes';
import './voice.css';

export interface VoiceViewProps {
  voice: VoiceHandle;
  channel: Channel;
  serverUsers: readonly (User | Member)[];
  /** Leaves voice: the shell ends the session, then the presence, then closes this view. */
  onLeave: () => void;
}

function ControlButton(props: {
  testId: string;
  icon: string;
  label: string;
  mark?: 'danger' | 'active' | 'leave' | null;
  title?: string;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      className={`vr-control${props.mark ? ` ${props.mark}` : ''}`}
      data-testid={props.testId}
      title={props.title}
      onClick={props.onClick}
    >
      <span className="vr-control-icon" aria-hidden>
        {props.icon}
      </span>
      <span className="vr-control-label">{props.label}</span>
    </button>
  );
}

export function VoiceView({ voice, channel, serverUsers, onLeave }: VoiceViewProps) {
  const { store, manager } = voice;
  const me = useSessionStore((state) => state.user);
  const connected = useVoiceSession(store, (session) => session.connected);
  const participants = useVoiceSession(store, (session) => session.participants);
  const screenCompanions = useVoiceSession(store, (session) => session.screenCompanions);
  const videoStreams = useVoiceSession(store, (session) => session.videoStreams);
  const screenStreams = useVoiceSession(store, (session) => session.screenStreams);
  const screenAudioEnabled = useVoiceSession(store, (session) => session.screenAudioEnabled);
  const muted = useVoiceSession(store, (session) => session.muted);
  const deafened = useVoiceSession(store, (session) => session.deafened);
  const [settings, setSettings] = useState<VoiceSettings>(() => voiceSettingsFromStored(loadVideoSettings()));
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [fullscreen, setFullscreen] = useState<string | null>(null);
  const [cameraOn, setCameraOn] = useState(false);
  const [sharing, setSharing] = useState(false);
  const [devices, setDevices] = useState<DeviceLists>(NO_DEVICES);
  const setMuted = useCallback((value: boolean) => manager.setMuted(value).catch(() => undefined), [manager]);
  const [pushToTalk, togglePushToTalk] = usePushToTalk(setMuted);

  // The settings of the view's first render go with the start; a later change waits for the next start.
  const [startSettings] = useState(settings);
  useEffect(() => {
    void store.getState().startSession(channel, startSettings);
  }, [store, channel, startSettings]);

  useEffect(() => {
    let current = true;
    void listDevices(navigator.mediaDevices).then((lists) => {
      if (current) setDevices(lists);
    });
    return () => {
      current = false;
    };
  }, [pushToTalk]);

  const ownId = me?.id ?? manager.room?.localParticipant.identity ?? null;
  const nativeSharers = new Set(screenCompanions.map((companion) => screenOwner(companion.identity)));
  const ignoreFailure = (action: Promise<void>) => void action.catch(() => undefined);

  // A share that ended outside the button (the browser's own stop control, a lost room) turns the toggle
  // off. A native share shows the user's own screen only once the voice server sends it back, so it
  // counts as running while the host captures.
  const [seenScreens, setSeenScreens] = useState(screenStreams);
  if (seenScreens !== screenStreams) {
    setSeenScreens(screenStreams);
    const ownShown = ownId !== null && screenStreams.has(ownId);
    if (sharing && !ownShown && !manager._nativeScreenshareActive) setSharing(false);
  }

  function toggleCamera() {
    const next = !cameraOn;
    setCameraOn(next);
    ignoreFailure(manager.setCamera(next, settings));
  }

  async function toggleScreen() {
    const next = !sharing;
    try {
      await manager.setScreenShare(next, settings);
      setSharing(next);
      if (next) sounds.streamStart();
      else sounds.streamStop();
    } catch (error) {
      console.error('Screenshare Fehler:', error);
      setSharing(false);
    }
  }

  // A web view built without WebRTC (some desktop systems' own) can never join the room.
  const talkable = typeof globalThis.RTCPeerConnection === 'function';

  return (
    <main className="chat-area voice-view" data-testid="voice-view" data-channel-id={channel.id}>
      <header className="vr-header">
        <span aria-hidden>🔊</span>
        <span className="vr-header-name">{channel.name}</span>
        <span className={`vr-status${connected ? ' connected' : ''}`} data-testid="voice-status">
          {connected ? '● Verbunden' : talkable ? '◌ Verbinde...' : '⚠ Keine Sprachverbindung möglich'}
        </span>
        <span className="vr-header-right">
          <span data-testid="voice-participant-count">{participants.length} Teilnehmer</span>
          {fullscreen ? (
            <button type="button" className="button-secondary" onClick={() => setFullscreen(null)}>
              ✕ Vollbild beenden
            </button>
          ) : null}
        </span>
      </header>
      {talkable ? null : (
        <p className="vr-notice" role="status">
          Diese Ansicht kann keine Sprachverbindung aufbauen: ihr fehlt WebRTC. Zum Sprechen und Zuschauen öffne Kestrun
          in einem aktuellen Browser. Deinen Bildschirm kannst du von hier aus trotzdem teilen.
        </p>
      )}
      <div className={`vr-grid ${gridClass(participants.length + screenCompanions.length)}`} data-testid="voice-grid">
        {participants.map((participant) => {
          const isOwn = participant.identity === ownId;
          const identity = participant.identity;
          // A native share shows on its companion's tile, not a second time on the sharer's.
          const nativeShare = nativeSharers.has(identity);
          return (
            <ParticipantTile
              key={identity}
              participant={participant}
              user={tileUser(identity, serverUsers, me)}
              cameraTrack={videoStreams.get(identity) ?? null}
              screenTrack={nativeShare ? null : (screenStreams.get(identity) ?? null)}
              isOwn={isOwn}
              fullscreen={fullscreen === identity}
              onToggleFullscreen={() => setFullscreen(fullscreen === identity ? null : identity)}
              onUserVolume={isOwn ? undefined : (percent) => manager.setUserVolume(identity, percent)}
              onStreamVolume={isOwn ? undefined : (percent) => manager.setStreamVolume(identity, percent)}
              screenAudioEnabled={screenAudioEnabled.has(identity)}
            />
          );
        })}
        {screenCompanions.map((companion) => {
          const identity = companion.identity;
          const sharer = screenOwner(identity);
          const isOwn = sharer === ownId;
          const sharerUser = tileUser(sharer, serverUsers, me);
          const sharerName =
            sharerUser?.username || participants.find((entry) => entry.identity === sharer)?.name || sharer;
          return (
            <ParticipantTile
              key={identity}
              participant={companion}
              user={sharerUser}
              cameraTrack={null}
              screenTrack={screenStreams.get(sharer) ?? null}
              isOwn={isOwn}
              fullscreen={fullscreen === identity}
              onToggleFullscreen={() => setFullscreen(fullscreen === identity ? null : identity)}
              // The companion's sound is the shared screen's, whichever source it is published as.
              onStreamVolume={
                isOwn
                  ? undefined
                  : (percent) => {
                      manager.setStreamVolume(identity, percent);
                      manager.setUserVolume(identity, percent);
                    }
              }
              screenAudioEnabled={screenAudioEnabled.has(identity)}
              screenOf={sharerName}
            />
          );
        })}
      </div>
      <footer className="vr-controls">
        <span className="vr-channel-pill">🔊 {channel.name}</span>
        <div className="vr-controls-center">
          <ControlButton
            testId="voice-mute"
            icon={muted ? '🔇' : '🎤'}
            label={muted ? 'Stumm' : 'Mikro'}
            mark={muted ? 'danger' : null}
            onClick={() => ignoreFailure(toggleMute(manager))}
          />
          <ControlButton
            testId="voice-deafen"
            icon={deafened ? '🔕' : '🔊'}
            label={deafened ? 'Taub' : 'Ton'}
            mark={deafened ? 'danger' : null}
            onClick={() => ignoreFailure(toggleDeafen(manager))}
          />
          <ControlButton
            testId="voice-camera"
            icon="📷"
            label={cameraOn ? 'Kamera AN' : 'Kamera'}
            mark={cameraOn ? 'active' : null}
            onClick={toggleCamera}
          />
          <ControlButton
            testId="voice-stream"
            icon="🖥️"
            label={sharing ? 'Stopp' : 'Stream'}
            mark={sharing ? 'active' : null}
            onClick={() => void toggleScreen()}
          />
          <ControlButton
            testId="voice-ptt"
            icon="🎙️"
            label={pushToTalk ? 'PTT AN' : 'PTT'}
            mark={pushToTalk ? 'active' : null}
            title="Push-to-Talk (Leertaste halten)"
            onClick={togglePushToTalk}
          />
          <ControlButton testId="voice-setup" icon="⚙️" label="Setup" onClick={() => setSettingsOpen(true)} />
          <ControlButton testId="voice-leave" icon="📞" label="Verlassen" mark="leave" onClick={onLeave} />
        </div>
      </footer>
      {settingsOpen ? (
        <StreamSettingsModal
          settings={settings}
          devices={devices}
          onApply={(next) => {
            setSettings(next);
            manager.updateSettings(next);
            setSettingsOpen(false);
          }}
          onClose={() => setSettingsOpen(false)}
        />
      ) : null}
    </main>
  );
}
