// What a voice view needs of the session: the store it renders from and the manager it acts on.
import type { VoiceManager } from './VoiceManager';
import type { VoiceStore } from './voiceStore';

export interface VoiceHandle {
  store: VoiceStore;
  manager: VoiceManager;
}
