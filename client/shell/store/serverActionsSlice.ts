// What the user asks of a server or channel: each asks or confirms first, then changes the server and
// the lists it shows.
import { errorText } from '../../core/errorText';
import { unreadStore } from '../../core/unreadStore';
import { muteUntil, MUTE_DURATION_PROMPT } from '../channelLevelPrompt';
import { confirmDialog, promptDialog } from '../dialogs';
import * as serverRequests from '../serverRequests';
import { showToast } from '../toasts';
import { NO_OWNER_DIALOGS } from './dialogSlice';
import type { ServerActionOperations, ShellGet, ShellSet } from './state';

export function createServerActionsSlice(set: ShellSet, get: ShellGet): ServerActionOperations {
  return {
    async setChannelLevel(channel, level) {
      try {
        if (level === 'all') {
          await serverRequests.unmuteChannel(channel.id);
          unreadStore.getState().setChannelLevel(channel.id, 'all');
          return;
        }
        let until: string | null = null;
        if (level === 'none') {
          const answer = await promptDialog(MUTE_DURATION_PROMPT, {
            title: 'Kanal stummschalten',
            placeholder: '1-4',
          });
          if (answer === null) return;
          until = muteUntil(answer, new Date());
        }
        await serverRequests.muteChannel(channel.id, level, until);
        unreadStore.getState().setChannelLevel(channel.id, level);
      } catch {
        // The level stays as it was; nothing is shown.
      }
    },

    async setServerMuted(server, muted) {
      try {
        if (muted) {
          await serverRequests.muteServer(server.id);
        } else {
          await serverRequests.unmuteServer(server.id);
        }
        unreadStore.getState().setServerMuted(server.id, muted);
      } catch {
        // Silent: the mute stays as it was.
      }
    },

    async deleteChannel(channel) {
      const confirmed = await confirmDialog('Kanal wirklich löschen?', {
        title: 'Kanal löschen',
        danger: true,
        confirmLabel: 'Löschen',
      });
      if (!confirmed) return;
      try {
        await serverRequests.deleteChannel(channel.server_id, channel.id);
        const { channels, selectedChannel } = get();
        set({
          channels: channels.filter((entry) => entry.id !== channel.id),
          selectedChannel: selectedChannel?.id === channel.id ? null : selectedChannel,
        });
      } catch (error) {
        showToast(errorText(error, 'Fehler'), 'error');
      }
    },

    async createServer() {
      const name = await promptDialog('Servername:', { title: 'Server erstellen', placeholder: 'Mein Server' });
      if (name === null || name.trim() === '') return;
      try {
        const data = await serverRequests.createServer(name);
        set({ servers: [...get().servers, data] });
        get().selectServer(data);
      } catch {
        // Creation fails silently.
      }
    },

    async leaveServer(server) {
      const confirmed = await confirmDialog('Server wirklich verlassen?', {
        title: 'Server verlassen',
        danger: true,
        confirmLabel: 'Verlassen',
      });
      if (!confirmed) return;
      try {
        await serverRequests.leaveServer(server.id);
      } catch {
        return;
      }
      await get().reloadServers();
      if (get().selectedServer?.id === server.id) {
        set({ selectedServer: null, selectedChannel: null, channels: [], categories: [], ...NO_OWNER_DIALOGS });
      }
    },
  };
}
