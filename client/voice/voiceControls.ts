// How the mute and deafen buttons combine the session's two switches, so the microphone ends up where
// the user expects whatever the order of clicks.
import type { VoiceSessionState } from './voiceTypes';

export interface VoiceSwitches {
  getState: () => Pick<VoiceSessionState, 'muted' | 'deafened'>;
  setMuted: (muted: boolean) => Promise<void>;
  setDeafened: (deafened: boolean) => Promise<void>;
}

/** Unmuting while deafened undeafens first, and waits for it. */
export async function toggleMute(session: VoiceSwitches): Promise<void> {
  const { muted, deafened } = session.getState();
  const next = !muted;
  if (deafened && !next) await session.setDeafened(false);
  await session.setMuted(next);
}

/** Deafening always mutes; undeafening always unmutes, also when the user had muted before. */
export async function toggleDeafen(session: VoiceSwitches): Promise<void> {
  const next = !session.getState().deafened;
  await session.setDeafened(next);
  await session.setMuted(next);
}
