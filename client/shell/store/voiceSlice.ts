// The voice channel whose view is open, and how the user enters and leaves it.
import { gatewayStore } from '../../core/gatewayStore';
import type { Channel } from '../../core/records';
import { showToast } from '../toasts';
import type { ShellGet, ShellSet, VoiceFields, VoiceOperations } from './state';

export const NO_WEBRTC_TEXT =
  'Sprachkanäle brauchen WebRTC, das diese Ansicht nicht bietet. Öffne Kestrun in einem aktuellen Browser.';

export function initialVoiceFields(): VoiceFields {
  return { activeVoiceChannel: null };
}

/** The selection of a voice channel: opens its view and announces the user's presence there. */
export function enterVoiceChannel(set: ShellSet, channel: Channel): void {
  // Without WebRTC the room can never be reached: a seat taken here would show the user as present.
  if (typeof globalThis.RTCPeerConnection !== 'function') {
    showToast(NO_WEBRTC_TEXT, 'error', 6000);
    return;
  }
  set({ activeVoiceChannel: channel, selectedChannel: null, selectedDm: null });
  gatewayStore.getState().broadcastVoiceJoin(channel.id);
}

export function createVoiceSlice(set: ShellSet, get: ShellGet): VoiceFields & VoiceOperations {
  return {
    ...initialVoiceFields(),

    async leaveVoice(endSession) {
      // A room that fails to close is still left as far as the others are told.
      await endSession().catch((error: unknown) => console.warn('[Store] voice session not ended cleanly:', error));
      gatewayStore.getState().broadcastVoiceLeave();
      set({ activeVoiceChannel: null });
    },

    reopenVoiceView(descriptor) {
      const { selectedServer, servers, channels } = get();
      if (descriptor.server_id !== selectedServer?.id) {
        const server = servers.find((entry) => entry.id === descriptor.server_id);
        if (server) get().selectServer(server);
      }
      const channel = channels.find((entry) => entry.id === descriptor.id) ?? { ...descriptor, position: 0 };
      set({ selectedChannel: null, selectedDm: null, activeVoiceChannel: channel });
    },
  };
}
