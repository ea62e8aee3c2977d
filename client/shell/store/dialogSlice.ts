// The dialogs and views that open over or in place of the chat: the user's and the owner's settings,
// discovery, events, the invite box, friends, a new conversation and a profile.
import { loadChannels, loadEmojis, loadRoles, loadStickers } from './loads';
import type { DialogFields, DialogOperations, ShellGet, ShellSet } from './state';

/** The owner's dialogs belong to the open server and close when another one opens or it goes. */
export const NO_OWNER_DIALOGS = {
  serverSettingsOpen: false,
  channelCreationOpen: false,
  channelSettings: null,
} as const;

export function initialDialogFields(): DialogFields {
  return {
    settingsOpen: false,
    serverSettingsOpen: false,
    channelCreationOpen: false,
    channelSettings: null,
    discoveryOpen: false,
    eventsOpen: false,
    inviteBoxOpen: false,
    friendsOpen: false,
    newConversationOpen: false,
    profileUserId: null,
  };
}

export function createDialogSlice(set: ShellSet, get: ShellGet): DialogFields & DialogOperations {
  return {
    ...initialDialogFields(),

    openSettings: () => set({ settingsOpen: true, userPanelOpen: false }),
    closeSettings: () => set({ settingsOpen: false }),
    openServerSettings: () => set({ serverSettingsOpen: true, serverMenu: null }),
    closeServerSettings() {
      set({ serverSettingsOpen: false });
      const server = get().selectedServer;
      if (!server) return;
      void loadEmojis(set, get, server.id);
      void loadRoles(set, get, server.id);
      void loadStickers(set);
      void loadChannels(set, get, server.id);
    },
    toggleChannelCreation: () => set({ channelCreationOpen: !get().channelCreationOpen }),
    closeChannelCreation: () => set({ channelCreationOpen: false }),
    openChannelSettings: (channelSettings) => set({ channelSettings, channelMenu: null }),
    closeChannelSettings: () => set({ channelSettings: null }),
    openDiscovery: () => set({ discoveryOpen: true }),
    closeDiscovery: () => set({ discoveryOpen: false }),
    openEvents: () => set({ eventsOpen: true }),
    closeEvents: () => set({ eventsOpen: false }),
    toggleInviteBox: () => set({ inviteBoxOpen: !get().inviteBoxOpen }),
    closeInviteBox: () => set({ inviteBoxOpen: false }),
    openProfile: (profileUserId) => set({ profileUserId }),
    closeProfile: () => set({ profileUserId: null }),
    openFriends() {
      set({ friendsOpen: true });
      void get().reloadFriends();
    },
    closeFriends: () => set({ friendsOpen: false }),
    openNewConversation() {
      set({ newConversationOpen: true });
      get().reloadUsers();
    },
    closeNewConversation: () => set({ newConversationOpen: false }),
  };
}
