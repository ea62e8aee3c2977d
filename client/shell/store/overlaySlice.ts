// The context menus and the panels beside the chat, and what a click or Escape closes.
import type { OverlayFields, OverlayOperations, ShellGet, ShellSet } from './state';

export function initialOverlayFields(): OverlayFields {
  return {
    userPanelOpen: false,
    quickSwitcherOpen: false,
    messageSearchOpen: false,
    pinsOpen: false,
    bookmarksOpen: false,
    serverMenu: null,
    channelMenu: null,
    memberMenu: null,
    membersVisible: true,
  };
}

export function createOverlaySlice(set: ShellSet, get: ShellGet): OverlayFields & OverlayOperations {
  return {
    ...initialOverlayFields(),

    closeOnClick() {
      if (get().userPanelOpen) set({ userPanelOpen: false });
    },

    closeOnEscape() {
      set({
        serverMenu: null,
        channelMenu: null,
        memberMenu: null,
        userPanelOpen: false,
        quickSwitcherOpen: false,
        messageSearchOpen: false,
        pinsOpen: false,
        settingsOpen: false,
        channelSettings: null,
        profileUserId: null,
        friendsOpen: false,
      });
      if (get().serverSettingsOpen) get().closeServerSettings();
    },

    openServerMenu: (serverMenu) => set({ serverMenu }),
    closeServerMenu: () => set({ serverMenu: null }),
    openChannelMenu: (channelMenu) => set({ channelMenu }),
    closeChannelMenu: () => set({ channelMenu: null }),
    openMemberMenu: (memberMenu) => set({ memberMenu }),
    closeMemberMenu: () => set({ memberMenu: null }),
    toggleMembers: () => set({ membersVisible: !get().membersVisible }),
    toggleUserPanel: () => set({ userPanelOpen: !get().userPanelOpen }),
    openQuickSwitcher: () => set({ quickSwitcherOpen: true }),
    closeQuickSwitcher: () => set({ quickSwitcherOpen: false }),
    openMessageSearch: () => set({ messageSearchOpen: true }),
    closeMessageSearch: () => set({ messageSearchOpen: false }),
    togglePins: () => set({ pinsOpen: !get().pinsOpen }),
    closePins: () => set({ pinsOpen: false }),
    toggleBookmarks: () => set({ bookmarksOpen: !get().bookmarksOpen }),
    closeBookmarks: () => set({ bookmarksOpen: false }),
    closeNavigationPanels: () => set({ pinsOpen: false, bookmarksOpen: false }),
  };
}
