// The shell's side of the page's one voice session: the handle the voice views act on, leaving, who
// speaks, and the call's mini bar.
import { Suspense, useMemo } from 'react';
import { useStore } from 'zustand';
import { lazyView } from '../../core/lazyView';
import type { VoiceHandle } from '../../voice/voiceHandle';
import { voiceManager, voiceStore } from '../../voice/voiceSession';
import { useVoiceSession } from '../../voice/voiceStore';
import type { ShellStore } from '../shellStore';

// The call's views are fetched with the first voice action, like the voice server's kit, so the
// initial script carries only the session itself.
const VoiceMiniBar = lazyView(() => import('../../voice/VoiceMiniBar'), 'VoiceMiniBar');

/** The page's one voice session, which outlives every mount of the shell. */
export const voice: VoiceHandle = { store: voiceStore, manager: voiceManager };

/** Leaves voice: the room first, then the presence, then the voice view. */
export function leaveVoice(store: ShellStore): void {
  void store.getState().leaveVoice(() => voice.store.getState().endSession());
}

/** Who speaks in the voice channel the user is in, for the channel list's voice rows. */
export function useSpeakingInVoice() {
  const channel = useVoiceSession(voice.store, (session) => session.channel);
  const participants = useVoiceSession(voice.store, (session) => session.participants);
  return useMemo(
    () =>
      channel
        ? {
            channelId: channel.id,
            userIds: new Set(participants.filter((entry) => entry.isSpeaking).map((entry) => entry.identity)),
          }
        : null,
    [channel, participants],
  );
}

/** The call's mini bar while connected with no voice view open, at the foot of the sidebar, clear of the composer. */
export function ShellVoiceMiniBar({ shell: store, side }: { shell: ShellStore; side: 'left' | 'right' }) {
  const viewOpen = useStore(store, (state) => state.activeVoiceChannel !== null);
  const shown = useVoiceSession(voice.store, (session) => session.connected && session.channel !== null);
  if (viewOpen || !shown) return null;
  return (
    <Suspense fallback={null}>
      <VoiceMiniBar
        voice={voice}
        side={side}
        onReopen={(channel) => store.getState().reopenVoiceView(channel)}
        onLeave={() => leaveVoice(store)}
      />
    </Suspense>
  );
}
