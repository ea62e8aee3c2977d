// What is selected: the server, the channel or conversation in it, the open forum post, and the joins
// that wait for the gateway. The chat learns of every opened conversation through `onConversationOpen`.
import { gatewayStore } from '../../core/gatewayStore';
import type { Channel, OpenedConversation, RecentDm } from '../../core/records';
import { sessionStore } from '../../core/sessionStore';
import { unreadStore } from '../../core/unreadStore';
import { NO_OWNER_DIALOGS } from './dialogSlice';
import { loadChannels, loadEmojis, loadMembers, loadRoles, loadStickers } from './loads';
import type { SelectionFields, SelectionOperations, ShellGet, ShellSet } from './state';
import { enterVoiceChannel } from './voiceSlice';

export function initialSelectionFields(): SelectionFields {
  return {
    selectedServer: null,
    selectedChannel: null,
    selectedDm: null,
    forumPost: null,
    sidebarMode: 'servers',
    pendingChannel: null,
    pendingDm: null,
  };
}

export function createSelectionSlice(set: ShellSet, get: ShellGet): SelectionFields & SelectionOperations {
  const conversationListeners = new Set<(opened: OpenedConversation) => void>();
  function announceOpened(opened: OpenedConversation): void {
    for (const listener of [...conversationListeners]) listener(opened);
  }

  function joinChannelNowOrLater(channel: Channel): void {
    if (gatewayStore.getState().authenticated) gatewayStore.getState().joinChannel(channel.id);
    else set({ pendingChannel: channel });
  }

  return {
    ...initialSelectionFields(),

    openServer(server) {
      set({
        selectedServer: server,
        selectedChannel: null,
        selectedDm: null,
        sidebarMode: 'servers',
        channels: [],
        categories: [],
        inviteBoxOpen: false,
        // A member's menu belongs to the server it was opened in.
        memberMenu: null,
        ...NO_OWNER_DIALOGS,
      });
      const channels = loadChannels(set, get, server.id);
      void loadEmojis(set, get, server.id);
      void loadRoles(set, get, server.id);
      void loadMembers(set, get, server.id);
      void loadStickers(set);
      return channels;
    },

    selectServer(server) {
      void get().openServer(server);
    },

    selectChannel(channel) {
      set({ forumPost: null });
      if (channel.type === 'voice') {
        enterVoiceChannel(set, channel);
        return;
      }
      const changed = get().selectedChannel?.id !== channel.id;
      set({ selectedChannel: channel, selectedDm: null, activeVoiceChannel: null });
      // Before the join, which clears the channel's unread count that the divider is placed by.
      announceOpened({ kind: 'channel', id: channel.id, changed });
      joinChannelNowOrLater(channel);
    },

    selectDm(partner) {
      if (partner.id === sessionStore.getState().user?.id) return;
      const changed = get().selectedDm?.id !== partner.id;
      set({ selectedDm: partner, selectedChannel: null, activeVoiceChannel: null });
      announceOpened({ kind: 'dm', id: partner.id, changed });
      if (gatewayStore.getState().authenticated) gatewayStore.getState().joinDm(partner.id);
      else set({ pendingDm: partner });
      unreadStore.getState().clearUnreadDm(partner.id);
      if (!get().recentDms.some((entry) => entry.other_id === partner.id)) {
        const entry: RecentDm = {
          other_id: partner.id,
          username: partner.username,
          avatar: partner.avatar ?? null,
          last_message: '',
          last_message_at: new Date().toISOString(),
          last_sender_id: null,
        };
        set({ recentDms: [entry, ...get().recentDms] });
      }
    },

    joinPending() {
      const { pendingChannel, pendingDm } = get();
      if (pendingChannel) gatewayStore.getState().joinChannel(pendingChannel.id);
      if (pendingDm) gatewayStore.getState().joinDm(pendingDm.id);
      if (pendingChannel || pendingDm) set({ pendingChannel: null, pendingDm: null });
    },

    showDms() {
      set({ sidebarMode: 'dms', selectedServer: null, ...NO_OWNER_DIALOGS });
      get().reloadUsers();
    },

    openFriendConversation(partner) {
      set({ friendsOpen: false, sidebarMode: 'dms' });
      get().selectDm(partner);
    },

    clearSelectedChannel() {
      set({ selectedChannel: null });
    },

    openForumPost: (forumPost) => set({ forumPost }),
    closeForumPost: () => set({ forumPost: null }),

    onConversationOpen(listener) {
      conversationListeners.add(listener);
      return () => {
        conversationListeners.delete(listener);
      };
    },
  };
}
