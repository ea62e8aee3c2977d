// The call's small bar while the user looks at something else: channel name, mute, deafen and leave. A
// click elsewhere on it reopens the voice view.
import type { MouseEvent } from 'react';
import { toggleDeafen, toggleMute } from './voiceControls';
import type { VoiceHandle } from './voiceHandle';
import { useVoiceSession } from './voiceStore';
import type { VoiceChannelDescriptor } from './voiceTypes';
import './voiceMiniBar.css';

export interface VoiceMiniBarProps {
  voice: VoiceHandle;
  /** The side of the sidebar it docks in. */
  side: 'left' | 'right';
  onReopen: (channel: VoiceChannelDescriptor) => void;
  onLeave: () => void;
}

export function VoiceMiniBar({ voice, side, onReopen, onLeave }: VoiceMiniBarProps) {
  const { store, manager } = voice;
  const channel = useVoiceSession(store, (session) => session.channel);
  const muted = useVoiceSession(store, (session) => session.muted);
  const deafened = useVoiceSession(store, (session) => session.deafened);
  if (!channel) return null;

  const button = (run: () => void) => (event: MouseEvent) => {
    // A button is not the click that reopens the view.
    event.stopPropagation();
    run();
  };
  return (
    <div
      className={`voice-mini-bar voice-mini-bar-${side}`}
      data-testid="voice-mini-bar"
      onClick={() => onReopen(channel)}
    >
      <span aria-hidden>🔊</span>
      <span className="voice-mini-name">{channel.name}</span>
      <span className="voice-mini-status">● Verbunden</span>
      <button
        type="button"
        data-testid="voice-mini-mute"
        title={muted ? 'Stummschaltung aufheben' : 'Stummschalten'}
        aria-label={muted ? 'Stummschaltung aufheben' : 'Stummschalten'}
        onClick={button(() => void toggleMute(manager).catch(() => undefined))}
      >
        {muted ? '🔇' : '🎤'}
      </button>
      <button
        type="button"
        data-testid="voice-mini-deafen"
        title={deafened ? 'Ton aktivieren' : 'Taub schalten'}
        aria-label={deafened ? 'Ton aktivieren' : 'Taub schalten'}
        onClick={button(() => void toggleDeafen(manager).catch(() => undefined))}
      >
        {deafened ? '🔕' : '🔊'}
      </button>
      <button
        type="button"
        data-testid="voice-mini-leave"
        title="Verlassen"
        aria-label="Verlassen"
        onClick={button(onLeave)}
      >
        📞
      </button>
    </div>
  );
}
