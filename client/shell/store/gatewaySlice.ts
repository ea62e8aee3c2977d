// The gateway frames the shell applies: toasts for refusals, and the changes other users made to the
// lists and the selection.
import type { GatewayEventMap } from '../../core/gatewayEvents';
import { unreadStore } from '../../core/unreadStore';
import { showToast } from '../toasts';
import { NO_OWNER_DIALOGS } from './dialogSlice';
import { loadChannels, loadMembers, loadRecentDms, loadRoles } from './loads';
import type { ShellEvent } from './shellEvents';
import type { GatewayOperations, ShellGet, ShellSet } from './state';

/** What the user is told when a server leaves their list without their doing. */
const REMOVAL_TEXTS = {
  member_kicked: 'Du wurdest von diesem Server gekickt.',
  member_banned: 'Du wurdest von diesem Server gebannt.',
  server_deleted: 'Dieser Server wurde von seinem Besitzer gelöscht.',
} as const;

export function createGatewaySlice(set: ShellSet, get: ShellGet): GatewayOperations {
  const eventHandlers: { [K in ShellEvent]: (detail: GatewayEventMap[K]) => void } = {
    automod_blocked(detail) {
      showToast(detail.reason || 'Nachricht wurde von AutoMod blockiert', 'error');
    },
    timeout_active(detail) {
      let text = 'Du bist zeitweise stummgeschaltet (Timeout)';
      if (detail.until) {
        const minutes = Math.ceil((new Date(detail.until).getTime() - Date.now()) / 60_000);
        text += `, noch ${minutes} Min.`;
      }
      showToast(`${text}.`, 'error', 5000);
    },
    user_updated(detail) {
      const users = get().users;
      if (users.some((user) => user.id === detail.id)) {
        set({ users: users.map((user) => (user.id === detail.id ? { ...user, ...detail } : user)) });
      }
    },
    channel_updated(detail) {
      get().updateChannel(detail);
    },
    // Membership and role changes both arrive this way; a role's new name or colour shows in mentions too.
    refresh_members(serverId) {
      if (serverId !== get().selectedServer?.id) return;
      void loadMembers(set, get, serverId);
      void loadRoles(set, get, serverId);
    },
    member_role_updated(detail) {
      if (detail.serverId === get().selectedServer?.id) void loadMembers(set, get, detail.serverId);
    },
    voice_join_error(detail) {
      set({ activeVoiceChannel: null });
      showToast(detail.error || 'Voice-Channel ist voll', 'error');
    },
    removed_from_server(detail) {
      const { servers, selectedServer } = get();
      set({ servers: servers.filter((server) => server.id !== detail.serverId) });
      if (selectedServer?.id !== detail.serverId) return;
      set({ selectedServer: null, selectedChannel: null, channels: [], categories: [], ...NO_OWNER_DIALOGS });
      showToast(REMOVAL_TEXTS[detail.type], 'error', 5000);
    },
    channel_created(detail) {
      if (detail.channel) unreadStore.getState().listChannel(detail.serverId, detail.channel.id);
      if (detail.serverId === get().selectedServer?.id && detail.channel) get().addChannel(detail.channel);
    },
    category_created(detail) {
      if (detail.serverId === get().selectedServer?.id && detail.category) get().addCategory(detail.category);
    },
    category_updated(detail) {
      if (detail.serverId === get().selectedServer?.id && detail.category) get().addCategory(detail.category);
    },
    // The channels stay in view below all categories at once; the reload brings their new places.
    category_deleted(detail) {
      if (detail.serverId !== get().selectedServer?.id) return;
      const { categories, channels } = get();
      set({
        categories: categories.filter((category) => category.id !== detail.categoryId),
        channels: channels.map((channel) =>
          channel.category_id === detail.categoryId ? { ...channel, category_id: null } : channel,
        ),
      });
      void loadChannels(set, get, detail.serverId);
    },
    channel_deleted(detail) {
      unreadStore.getState().forgetChannel(detail.serverId, detail.channelId);
      if (detail.serverId !== get().selectedServer?.id) return;
      const { channels, selectedChannel, channelSettings } = get();
      set({
        channels: channels.filter((channel) => channel.id !== detail.channelId),
        selectedChannel: selectedChannel?.id === detail.channelId ? null : selectedChannel,
        channelSettings: channelSettings?.id === detail.channelId ? null : channelSettings,
      });
    },
    channels_reordered(detail) {
      if (detail.serverId === get().selectedServer?.id) void loadChannels(set, get, detail.serverId);
    },
    categories_reordered(detail) {
      if (detail.serverId === get().selectedServer?.id) void loadChannels(set, get, detail.serverId);
    },
    server_updated(detail) {
      if (detail.server) get().mergeServer(detail.server);
    },
    dm_received() {
      void loadRecentDms(set);
    },
    dm_error(detail) {
      if (detail.error) showToast(detail.error, 'error');
    },
    message_error(detail) {
      if (detail.error) showToast(detail.error, 'error');
    },
    connection_refused(detail) {
      showToast(detail.reason, 'error');
    },
  };

  return {
    onGatewayEvent(name, detail) {
      (eventHandlers[name] as (detail: GatewayEventMap[typeof name]) => void)(detail);
    },
  };
}
